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

namespace {

TEST(QANApkPackage, FollowsWhatTheEnginesReport) {
    storvane::testing::StoreTestEnvironment env;
    QANApkPackage package;
    package.updateApkInfo(record("com.kept"));
    package.updateApkInfo(record("com.gone"));
    package.updateApkInfo(record("com.velmora.macexe.tool", 23));
    package.updateApkInfo(record("nvapplet", 2));

    package.updateInstalledInEngineStatus(
        nlohmann::json::parse(R"([{"pkgName":"com.kept","appName":"Kept","versionCode":7},
                                  {"pkgName":"com.new","appName":"New","versionCode":"3"}])"),
        1);
    EXPECT_FALSE(package.getInstallApkInfoForPkgName("com.gone"))
        << "the engine no longer lists it";
    ASSERT_TRUE(package.getInstallApkInfoForPkgName("com.new"));
    EXPECT_TRUE(package.getInstallApkInfoForPkgName("com.new")->isInstallInEngine);
    EXPECT_EQ(package.getInstallApkInfoForPkgName("com.kept")->versionCode, "7");
    EXPECT_TRUE(package.getInstallApkInfoForPkgName("com.velmora.macexe.tool"))
        << "the Android list leaves Windows apps alone";
    EXPECT_TRUE(package.getInstallApkInfoForPkgName("nvapplet")) << "and applets";

    package.updateInstalledInEngineStatus(nlohmann::json::array(), 23);
    EXPECT_FALSE(package.getInstallApkInfoForPkgName("com.velmora.macexe.tool"));

    package.updateEngineInstalledApp("com.velmora.macexe.ember",
                                     QANApkPackage::EngineInfo{{"appName", "Ember"}}, std::nullopt,
                                     23);
    ASSERT_TRUE(package.getInstallApkInfoForPkgName("com.velmora.macexe.ember"));
    EXPECT_EQ(package.getInstallApkInfoForPkgName("com.velmora.macexe.ember")->name, "Ember");
    package.updateEngineInstalledApp("com.kept", std::nullopt, QANError{"ipc", 12, ""}, 1);
    EXPECT_EQ(package.getInstallApkInfoForPkgName("com.kept")->installStatus,
              InstallApkInfo::kInstallFailed);
    EXPECT_EQ(package.getInstallApkInfoForPkgName("com.kept")->lastErrorCode, 12);
    package.updateEngineInstalledApp("com.unknown", std::nullopt, std::nullopt, 1);
    EXPECT_FALSE(package.getInstallApkInfoForPkgName("com.unknown"))
        << "no record and no engine data: nothing is made up";

    package.updateEngineUninstallApp("com.new", "", 1);
    EXPECT_FALSE(package.getInstallApkInfoForPkgName("com.new"));
    package.updateEngineUninstallApp("com.none", "", 1);
    EXPECT_TRUE(env.logs.contains(3, "updateEngineUninstallApp: 未找到应用信息, pkgName=com.none"));
}

}  // namespace
