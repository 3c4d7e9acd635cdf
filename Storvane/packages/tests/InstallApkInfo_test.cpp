#include "StorvanePackages/InstallApkInfo.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(InstallApkInfo, KindsByPackageNameAndGameType) {
    const struct {
        std::string pkg;
        int64_t gameType;
        bool apk, exe, applet, mac;
    } cases[] = {
        {"com.example.game", 1, true, false, false, false},
        {"com.velmora.macexe.notepad", 0, false, true, false, false},
        {"com.example.win", 23, false, true, false, false},
        {"nv12345", 0, false, false, true, false},
        {"com.example.applet", 2, false, false, true, false},
        {"com.velmora.macgame.com.example.Tool", 0, false, false, false, true},
        {"com.example.native", 22, false, false, false, true},
    };
    for (const auto& c : cases) {
        InstallApkInfo info;
        info.pkgName = c.pkg;
        info.gameType = c.gameType;
        EXPECT_EQ(info.isApkApp(), c.apk) << c.pkg;
        EXPECT_EQ(info.isExeApp(), c.exe) << c.pkg;
        EXPECT_EQ(info.isMiniGameApp(), c.applet) << c.pkg;
        EXPECT_EQ(info.isMacNativeApp(), c.mac) << c.pkg;
    }
    EXPECT_FALSE(InstallApkInfo::isExePkgName(""));
    EXPECT_FALSE(InstallApkInfo::isAppletPkgName(""));
}

TEST(InstallApkInfo, StatusTexts) {
    const char* const texts[] = {"空闲未安装", "开始安装", "安装中", "已安装/完成",
                                 "安装失败",   "开始卸载", "卸载中", "已卸载/完成",
                                 "卸载失败",   "卸载取消"};
    InstallApkInfo info;
    for (int64_t status = 0; status <= 9; ++status) {
        info.installStatus = status;
        EXPECT_EQ(info.statusString(), texts[status]);
    }
    info.installStatus = 42;
    EXPECT_EQ(info.statusString(), "空闲未安装");
}

TEST(InstallApkInfo, JsonRoundTrip) {
    InstallApkInfo info;
    info.pkgName = "com.velmora.macgame.com.example.Tool";
    info.gameType = 21;
    info.installStatus = InstallApkInfo::kInstalled;
    info.isInstallInEngine = true;
    info.lastOpenTimestamp = 1700000000.5;
    info.extendInfo = QANInstallExtendInfo{};
    info.extendInfo->installFrom = "from_store";
    const nlohmann::json json = info.toJSON();
    EXPECT_EQ(json["pkg_name"], info.pkgName);
    EXPECT_EQ(json["extend_info"]["install_from"], "from_store");
    auto back = QANBaseModel::modelWithJSON<InstallApkInfo>(json);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->pkgName, info.pkgName);
    EXPECT_EQ(back->installStatus, 3);
    EXPECT_TRUE(back->isInstallInEngine);
    EXPECT_DOUBLE_EQ(back->lastOpenTimestamp, 1700000000.5);
    EXPECT_EQ(back->extendInfo->installFrom, "from_store");
}

}  // namespace
