#include "KestromBase/ExeEngineInfoCenter.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseTestFixture.h"
#include "EngineBundleFixture.h"
#include "KestromBase/QANDirectory.h"

namespace {

namespace fs = std::filesystem;
using kestrom::testing::BaseTest;
using kestrom::testing::integer;
using kestrom::testing::text;
using kestrom::testing::writeBundle;

class ExeEngineInfoCenterTest : public BaseTest {
  protected:
    void SetUp() override {
        BaseTest::SetUp();
        center.clearExeEngineInfoCache();
        center.setRunningApplicationsProvider([this] { return running; });
    }
    void TearDown() override {
        center.setRunningApplicationsProvider(nullptr);
        BaseTest::TearDown();
    }
    ExeEngineInfoCenter& center = ExeEngineInfoCenter::sharedInstance();
    std::vector<QANRunningApplication> running;
};

TEST_F(ExeEngineInfoCenterTest, Locations) {
    const std::string root = QANDirectory::getMarketApplicationSupportDir() + "/ExeEngineDownload";
    EXPECT_EQ(center.getExeEngineRootPath(), root);
    EXPECT_EQ(center.getExeEnginePath(), root + "/wine-engine.app");
    EXPECT_EQ(center.getExeEngineDownloadTempPath(), root + "/temp");
    EXPECT_EQ(center.getExeEngineInfoPlistPath(), root + "/wine-engine.app/Contents/Info.plist");
    EXPECT_FALSE(fs::exists(root));
}

TEST_F(ExeEngineInfoCenterTest, InstallStatus) {
    const struct {
        const char* what;
        bool bundle;
        const char* executable;
        unsigned status;
        bool available;
    } cases[] = {
        {"nothing", false, "", 0, false},
        {"no executable", true, "", 3, false},
        {"complete", true, "wine", 1, true},
    };
    for (const auto& c : cases) {
        fs::remove_all(center.getExeEnginePath());
        center.clearExeEngineInfoCache();
        if (c.bundle)
            writeBundle(center.getExeEnginePath(), {{"CFBundleExecutable", text("wine")}},
                        c.executable);
        EXPECT_EQ(center.getExeEngineInstallStatus(), c.status) << c.what;
        EXPECT_EQ(center.isExeEngineExist(), c.bundle) << c.what;
        EXPECT_EQ(center.isExeEngineAvailable(), c.available) << c.what;
    }
}

TEST_F(ExeEngineInfoCenterTest, VersionsAndCache) {
    writeBundle(center.getExeEnginePath(),
                {{"CFBundleExecutable", text("wine")},
                 {"CFBundleVersion", text("88")},
                 {"CFBundleShortVersionString", text("3.0")},
                 {"EngineVersionCode", integer(12)},
                 {"MinSupportAppStoreVersionCode", integer(400)}},
                "wine");
    EXPECT_EQ(center.getExeEngineBuildNo(), 88);
    EXPECT_EQ(center.getExeEngineVersionCode(), 12);
    EXPECT_EQ(center.getExeEngineMinSupportAppVersionCode(), 400);
    EXPECT_EQ(center.getExeEngineFullVersion(), "3.0.88");

    // An unreadable file keeps the previous cache.
    std::ofstream(center.getExeEngineInfoPlistPath()) << "garbage";
    EXPECT_FALSE(center.getExeEngineInfoPlist());
    EXPECT_EQ(center.getExeEngineBuildNoStr(true), "88");

    fs::remove_all(center.getExeEnginePath());
    EXPECT_FALSE(center.getExeEngineInfoPlist());
    EXPECT_TRUE(center.getExeEngineInfoPlist(true));
    center.clearExeEngineInfoCache();
    EXPECT_FALSE(center.getExeEngineInfoPlist(true));
    EXPECT_FALSE(center.getExeEngineExecutePath());
    EXPECT_TRUE(logged("EXE引擎配置中未找到 CFBundleExecutable"));
}

TEST_F(ExeEngineInfoCenterTest, FullVersionNeedsBothParts) {
    writeBundle(center.getExeEnginePath(), {{"CFBundleShortVersionString", text("3.0")}});
    EXPECT_FALSE(center.getExeEngineFullVersion());
    EXPECT_FALSE(center.getExeEngineBuildNo());
}

TEST_F(ExeEngineInfoCenterTest, RunningEngineAndPackages) {
    const struct {
        std::vector<QANRunningApplication> apps;
        bool engine;
        bool package;
    } cases[] = {
        {{{1, "com.velmora.qanmac.engine", "/a.app"}, {2, "com.velmora.qanmac.app.game", "/b.app"}},
         false,
         false},
        {{{3, "com.velmora.qanmac.wine.engine", "/w.app"}}, true, false},
        {{{4, "com.velmora.qanmac.app.com.velmora.macexe.notepad", "/n.app"}}, false, true},
    };
    for (const auto& c : cases) {
        running = c.apps;
        EXPECT_EQ(center.isExeEngineRunning(), c.engine);
        EXPECT_EQ(center.isPackageRunning(), c.package);
    }
}

}  // namespace
