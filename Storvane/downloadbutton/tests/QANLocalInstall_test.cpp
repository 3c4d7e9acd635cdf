#include "StorvaneDownloadButton/QANLocalInstall.h"

#include <gtest/gtest.h>

namespace {

TEST(QANLocalPackageTypeUtils, KnowsTheLocalPackageKinds) {
    for (const char* extension : {"apk", "exe", "lnk", "msi", "wap"}) {
        EXPECT_TRUE(QANLocalPackageTypeUtils::isSupportedExtension(extension)) << extension;
    }
    for (const char* extension : {"APK", "zip", "", "app"}) {
        EXPECT_FALSE(QANLocalPackageTypeUtils::isSupportedExtension(extension)) << extension;
    }
    EXPECT_EQ(QANLocalPackageTypeUtils::packageTypeFromPath("/a/Game.EXE"),
              QANLocalPackageType::Exe);
    EXPECT_EQ(QANLocalPackageTypeUtils::packageTypeFromPath("/a/x.apk"), QANLocalPackageType::Apk);
    EXPECT_EQ(QANLocalPackageTypeUtils::packageTypeFromPath("/a/apk"),
              QANLocalPackageType::Unknown);
    EXPECT_EQ(QANLocalPackageTypeUtils::displayNameForType(QANLocalPackageType::Msi), "MSI");
}

}  // namespace
