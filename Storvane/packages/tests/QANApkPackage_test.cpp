#include "StorvanePackages/QANApkPackage.h"

#include <string>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "StorvanePackages/QANDmgStateManager.h"

namespace {

InstallApkInfo record(const std::string& pkg, int64_t gameType = 1) {
    InstallApkInfo info;
    info.pkgName = pkg;
    info.gameType = gameType;
    return info;
}

TEST(QANApkPackage, LooksUpAndReplacesByPackageName) {
    storvane::testing::StoreTestEnvironment env;
    QANApkPackage package;
    package.updateApkInfo(record("com.a"));
    package.updateApkInfo(record("nv123", 2));
    InstallApkInfo changed = record("com.a");
    changed.versionName = "2.0";
    package.updateApkInfo(changed);
    package.updateApkInfo(record(""));

    ASSERT_EQ(package.installedApps().size(), 2u);
    EXPECT_EQ(package.getInstallApkInfoForPkgName("com.a")->versionName, "2.0");
    EXPECT_EQ(package.installedAppsExcludingApplet().size(), 1u);
    EXPECT_EQ(package.getInstallApkInfoForPkgName("com.none"), std::nullopt);
    EXPECT_EQ(package.getInstallApkInfoForPkgName(""), std::nullopt);
    EXPECT_TRUE(env.logs.contains(4, "[getInstallApkInfoForPkgName] pkgName为空"));
    EXPECT_FALSE(package.openApp("com.a"));
}

TEST(QANDmgStateManager, NativeAppLookUp) {
    storvane::testing::StoreTestEnvironment env;
    QANDmgStateManager dmg;
    InstallApkInfo tool = record("com.velmora.macgame.com.example.Tool", 21);
    tool.isInstallInEngine = true;
    dmg.updateApkInfo(tool);
    dmg.updateApkInfo(record("com.example.listed", 22));
    EXPECT_TRUE(dmg.isMacApp("com.velmora.macgame.anything"));
    EXPECT_TRUE(dmg.isMacApp("com.example.listed"));
    EXPECT_FALSE(dmg.isMacApp("com.example.other"));
    EXPECT_EQ(dmg.installedApps().size(), 1u);
    EXPECT_TRUE(dmg.getInstallApkInfoForPkgName(tool.pkgName).has_value());
    EXPECT_EQ(dmg.getInstallApkInfoForPkgName(""), std::nullopt);
}

}  // namespace
