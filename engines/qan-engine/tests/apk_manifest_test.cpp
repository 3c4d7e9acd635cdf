#include "qan_engine/apk_manifest.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"
#include "tool_path.h"

namespace qan_engine {
namespace {

TEST(ApkManifest, ParsesAaptBadging) {
    struct Case {
        const char* output;
        const char* package;
        const char* label;
        const char* versionCode;
        const char* versionName;
        bool ok;
    };
    const Case cases[] = {
        {"package: name='com.example.game' versionCode='42' versionName='4.2' "
         "platformBuildVersionName='13'\napplication-label:'Example Game'\n",
         "com.example.game", "Example Game", "42", "4.2", true},
        // Localised labels are not the plain label; the package name stands in for it.
        {"package: name='a.b' versionCode='1'\napplication-label-zh:'游戏'\n", "a.b", "a.b", "1",
         "", true},
        // "name" inside another attribute's key is not the package name.
        {"package: compileSdkVersionCodename='13' name='x.y' versionName='2'\n", "x.y", "x.y", "",
         "2", true},
        {"application-label:'Only a label'\n", "", "", "", "", false},
        {"package: name='unterminated\n", "", "", "", "", false},
        {"", "", "", "", "", false},
    };
    for (const Case& c : cases) {
        const ApkManifest m = parseAaptBadging(c.output);
        EXPECT_EQ(m.source, "aapt");
        EXPECT_EQ(m.error.empty(), c.ok) << c.output;
        if (!c.ok) continue;
        EXPECT_EQ(m.packageName, c.package) << c.output;
        EXPECT_EQ(m.label, c.label) << c.output;
        EXPECT_EQ(m.versionCode, c.versionCode) << c.output;
        EXPECT_EQ(m.versionName, c.versionName) << c.output;
    }
}

TEST(ApkManifest, TakesNamesFromTheFileName) {
    struct Case {
        const char* path;
        const char* package;
        bool ok;
    };
    const Case cases[] = {
        {"/downloads/com.example.game.apk", "com.example.game", true},
        {"/downloads/Some Game", "Some Game", true},
        {"/downloads/.apk", "", false},
        {"/downloads/", "", false},
    };
    for (const Case& c : cases) {
        const ApkManifest m = manifestFromFileName(c.path);
        EXPECT_EQ(m.source, "fileName");
        EXPECT_EQ(m.error.empty(), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(m.packageName, c.package) << c.path;
        }
    }
}

class ApkManifestTools : public ::testing::Test {
  protected:
    qan::testsupport::TestRoot root;
    testing::ToolFolder tools{root.path() / "bin"};
    std::filesystem::path apk = root.path() / "com.from.name.apk";

    void SetUp() override { std::ofstream(apk) << "not really a zip"; }
};

TEST_F(ApkManifestTools, UsesAaptWhenInstalled) {
    tools.add("aapt",
              "[ \"$1 $2\" = 'dump badging' ] || exit 9\n"
              "echo \"package: name='com.from.manifest' versionCode='7'\"\n");
    testing::PathGuard path(tools.path());
    const ApkManifest m = readApkManifest(apk);
    EXPECT_EQ(m.error, "");
    EXPECT_EQ(m.source, "aapt");
    EXPECT_EQ(m.packageName, "com.from.manifest");
    EXPECT_EQ(m.versionCode, "7");
}

TEST_F(ApkManifestTools, FallsBackToTheFileNameWithoutAapt) {
    testing::PathGuard path(tools.path());
    const ApkManifest m = readApkManifest(apk);
    EXPECT_EQ(m.source, "fileName");
    EXPECT_EQ(m.packageName, "com.from.name");
}

TEST_F(ApkManifestTools, AFileAaptCannotReadIsRefused) {
    tools.add("aapt", "echo 'ERROR: dump failed' >&2\nexit 1\n");
    testing::PathGuard path(tools.path());
    const ApkManifest m = readApkManifest(apk);
    EXPECT_EQ(m.source, "aapt");
    EXPECT_NE(m.error.find("aapt could not read"), std::string::npos) << m.error;
    EXPECT_EQ(m.packageName, "");
}

}  // namespace
}  // namespace qan_engine
