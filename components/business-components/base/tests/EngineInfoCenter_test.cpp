#include "KestromBase/EngineInfoCenter.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BaseTestFixture.h"
#include "EngineBundleFixture.h"
#include "KestromBase/QANDirectory.h"
#include "QANMacTessel/QANMacTessel.h"
#include "qan/dispatch/main_loop.h"

namespace {

namespace fs = std::filesystem;
using kestrom::testing::integer;
using kestrom::testing::PublicStoreTest;
using kestrom::testing::text;
using kestrom::testing::writeBundle;

class EngineInfoCenterTest : public PublicStoreTest {
  protected:
    void SetUp() override {
        PublicStoreTest::SetUp();
        center.invalidateEngineConfigCache();
        center.setRunningApplicationsProvider([this] { return running; });
    }
    void TearDown() override {
        center.setRunningApplicationsProvider(nullptr);
        qan::dispatch::mainLoop().runUntilIdle();
        PublicStoreTest::TearDown();
    }

    fs::path slotBundle(QANApkEngineSlot slot) {
        return QANApkEngineSlotManager::sharedManager().enginePathForSlot(slot);
    }
    void writeVersions(const nlohmann::json& versions) {
        fs::create_directories(center.getVMSPath());
        std::ofstream(center.getVMSPath() + "/versions.json") << versions.dump();
    }

    EngineInfoCenter& center = EngineInfoCenter::shareInstance();
    std::vector<QANRunningApplication> running;
};

TEST_F(EngineInfoCenterTest, PathsFollowTheActiveSlot) {
    EXPECT_EQ(center.getEnginePath(), slotBundle(QANApkEngineSlotStable).string());
    EXPECT_EQ(center.getVMSPath(), QANDirectory::getEngineApplicationSupportDir() + "/vms");
    EXPECT_EQ(center.getEmuPath(), QANDirectory::getEngineApplicationSupportDir() + "/emu");
    QANApkEngineSlotManager::sharedManager().setActiveSlot(QANApkEngineSlotGrey);
    EXPECT_EQ(center.getEnginePath(), slotBundle(QANApkEngineSlotGrey).string());
}

TEST_F(EngineInfoCenterTest, InfoPlistValuesAndCache) {
    writeBundle(slotBundle(QANApkEngineSlotStable),
                {{"CFBundleExecutable", text("qan_mac")},
                 {"CFBundleVersion", text("1234")},
                 {"CFBundleShortVersionString", text("2.1.0")},
                 {"EngineVersionCode", integer(37)},
                 {"MinSupportAppStoreVersionCode", text("500")},
                 {"EmuVersionCode", text("e9")}},
                "qan_mac");
    EXPECT_EQ(center.getEngineBuildNoStr(), "1234");
    EXPECT_EQ(center.getEngineBuildNoNumber(), 1234);
    EXPECT_EQ(center.getEngineFullVersion(), "2.1.0.1234");
    EXPECT_EQ(center.getEngineVersionCode(), 37);
    EXPECT_EQ(center.getEngineMinSupportAppVersionCode(), 500);
    EXPECT_EQ(center.getEngineMinAssociatedVmsVersionCode(), std::nullopt);
    EXPECT_EQ(center.getEmuVersionCode(), nlohmann::json("e9"));
    EXPECT_EQ(center.getEngineExecutePath(),
              slotBundle(QANApkEngineSlotStable).string() + "/Contents/MacOS/qan_mac");
    EXPECT_TRUE(center.enableUseEngine());

    // A removed bundle leaves the cache in place for cache-first readers.
    fs::remove_all(slotBundle(QANApkEngineSlotStable));
    EXPECT_FALSE(center.getEngineInfo());
    EXPECT_FALSE(center.getEngineBuildNoStr());
    EXPECT_EQ(center.getEngineBuildNoStr(true), "1234");
    center.invalidateEngineConfigCache();
    EXPECT_FALSE(center.getEngineBuildNoStr(true));
    EXPECT_FALSE(center.getEngineFullVersion());
    EXPECT_FALSE(center.enableUseEngine());
    EXPECT_TRUE(logged("engine is not exist."));
}

TEST_F(EngineInfoCenterTest, CachesStayWholeAcrossThreads) {
    writeBundle(slotBundle(QANApkEngineSlotStable), {{"CFBundleVersion", text("5")}});
    writeVersions({{"BuildNo", "6"}});
    // The VMS configuration is cached for the whole process: an earlier test's file may be in it.
    ASSERT_EQ(center.getVmsBuildNoStr(false), "6");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 100; ++i) {
                if (t == 0) center.invalidateEngineConfigCache();
                auto build = center.getEngineBuildNoStr(true);
                EXPECT_TRUE(!build || *build == "5");
                EXPECT_EQ(center.getVmsBuildNoStr(i % 2 == 0), "6");
            }
        });
    }
    for (auto& thread : threads) thread.join();
}

TEST_F(EngineInfoCenterTest, UnparsableInfoPlistEmptiesTheCache) {
    writeBundle(slotBundle(QANApkEngineSlotStable), {{"CFBundleVersion", text("1")}});
    ASSERT_TRUE(center.getEngineInfo());
    std::ofstream(slotBundle(QANApkEngineSlotStable) / "Contents/Info.plist") << "garbage";
    EXPECT_FALSE(center.getEngineInfo());
    EXPECT_FALSE(center.getEngineBuildNoStr(true));
}

TEST_F(EngineInfoCenterTest, SlotUsability) {
    const std::string grey = "grey";
    const std::string bundle = slotBundle(QANApkEngineSlotGrey).string();
    const struct {
        const char* what;
        std::vector<kestrom::testing::PlistEntry> info;
        const char* executable;  // nullptr: no bundle at all
        std::optional<nlohmann::json> versions;
        std::optional<int64_t> appVersion;
        std::string reason;
    } cases[] = {
        {"no bundle",
         {},
         nullptr,
         std::nullopt,
         std::nullopt,
         "[grey] 引擎不存在或 Info.plist 不可读：" + bundle},
        {"no executable key",
         {{"CFBundleVersion", text("1")}},
         "",
         std::nullopt,
         std::nullopt,
         "[grey] 引擎可执行文件不存在：(nil)"},
        {"missing executable",
         {{"CFBundleExecutable", text("run")}},
         "",
         std::nullopt,
         std::nullopt,
         "[grey] 引擎可执行文件不存在：" + bundle + "/Contents/MacOS/run"},
        {"store too old",
         {{"CFBundleExecutable", text("run")}, {"MinSupportAppStoreVersionCode", integer(300)}},
         "run",
         std::nullopt,
         299,
         "[grey] 引擎要求商店版本 >= 300，当前 299"},
        {"store version not given",
         {{"CFBundleExecutable", text("run")}, {"MinSupportAppStoreVersionCode", integer(300)}},
         "run",
         std::nullopt,
         std::nullopt,
         ""},
        {"no versions.json",
         {{"CFBundleExecutable", text("run")}, {"MinAssociatedVmsVersionCode", integer(5)}},
         "run",
         std::nullopt,
         1,
         "[grey] 无法读取当前 vms 版本号"},
        {"vms too old",
         {{"CFBundleExecutable", text("run")}, {"MinAssociatedVmsVersionCode", integer(5)}},
         "run",
         nlohmann::json{{"VmsVersionCode", "4"}},
         1,
         "[grey] 引擎要求 vms 版本 >= 5，当前 4"},
        {"all fine",
         {{"CFBundleExecutable", text("run")},
          {"MinAssociatedVmsVersionCode", integer(5)},
          {"MinSupportAppStoreVersionCode", integer(300)}},
         "run",
         nlohmann::json{{"VmsVersionCode", "5"}},
         300,
         ""},
    };
    for (const auto& c : cases) {
        fs::remove_all(bundle);
        fs::remove_all(center.getVMSPath());
        if (c.executable) writeBundle(bundle, c.info, c.executable);
        if (c.versions) writeVersions(*c.versions);
        std::string reason;
        EXPECT_EQ(center.enableUseEngineForSlot(QANApkEngineSlotGrey, c.appVersion, &reason),
                  c.reason.empty())
            << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
    }
}

TEST_F(EngineInfoCenterTest, ImplementationLines) {
    const struct {
        nlohmann::json value;
        std::optional<std::string> normal;
        std::string resId;
    } cases[] = {
        {"qemu2", std::nullopt, "VMS"}, {"QEMU2", std::nullopt, "VMS"},
        {"", std::nullopt, "VMS"},      {nullptr, std::nullopt, "VMS"},
        {7, std::nullopt, "VMS"},       {"Qemu8", "qemu8", "VMS_QEMU8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EngineInfoCenter::normalizedQemuVersionName(c.value), c.normal) << c.value;
        const std::optional<std::string> line =
            c.value.is_string() ? std::optional<std::string>(c.value.get<std::string>())
                                : std::nullopt;
        EXPECT_EQ(center.vmsResIdForQemuVersionName(line), c.resId) << c.value;
    }
    EXPECT_TRUE(EngineInfoCenter::isSameQemuVersionName(std::nullopt, ""));
    EXPECT_FALSE(EngineInfoCenter::isSameQemuVersionName(std::nullopt, "qemu8"));
    EXPECT_TRUE(EngineInfoCenter::isSameQemuVersionName("qemu8", "qemu8"));

    const struct {
        nlohmann::json extra;
        std::optional<std::string> line;
    } extras[] = {
        {R"({"QemuVersionName":"QEMU8"})", "qemu8"},
        {R"({"QemuVersionName":"qemu2"})", std::nullopt},
        {"[1]", std::nullopt},
        {"{broken", std::nullopt},
        {"", std::nullopt},
        {5, std::nullopt},
    };
    for (const auto& e : extras) {
        EXPECT_EQ(EngineInfoCenter::qemuVersionNameFromVmsFileExtra(e.extra), e.line) << e.extra;
    }
}

TEST_F(EngineInfoCenterTest, LocalVmsAgainstActiveEngine) {
    EXPECT_TRUE(center.isLocalVmsMatchedWithActiveEngine());
    EXPECT_FALSE(center.enableUseVms());

    writeBundle(slotBundle(QANApkEngineSlotStable), {{"QemuVersionName", text("Qemu8")}});
    writeVersions({{"QemuVersionName", "qemu8"}, {"VmsVersionName", "1.0"}, {"BuildNo", "77"}});
    EXPECT_TRUE(center.isLocalVmsMatchedWithActiveEngine());
    EXPECT_EQ(center.activeVmsResId(), "VMS_QEMU8");
    EXPECT_TRUE(center.isVmsFileExtraMatchedWithActiveEngine(R"({"QemuVersionName":"qemu8"})"));
    EXPECT_FALSE(center.isVmsFileExtraMatchedWithActiveEngine(""));
    EXPECT_TRUE(logged("vms资源((默认线))与当前引擎(qemu8)实现线不一致"));
    EXPECT_EQ(center.getVmsFullVersion(false), "1.0.77");

    writeVersions({{"VmsVersionName", "1.0"}});
    EXPECT_FALSE(center.isLocalVmsMatchedWithActiveEngine());
    EXPECT_TRUE(logged("本地vms((默认线))与当前引擎(qemu8)实现线不匹配，需重新拉取对应的vms"));
    EXPECT_FALSE(center.getVmsFullVersion(false));
    EXPECT_EQ(center.getVmsBuildNoStr(false), std::nullopt);
}

TEST_F(EngineInfoCenterTest, VersionsCacheSurvivesRemoval) {
    writeVersions({{"VmsVersionCode", "9"}});
    EXPECT_EQ(center.getVmsVersionCodeStr(false), "9");
    writeVersions({{"VmsVersionCode", "10"}});
    EXPECT_EQ(center.getVmsVersionCodeStr(true), "9");
    EXPECT_EQ(center.getVmsVersionCodeStr(false), "10");
    fs::remove_all(center.getVMSPath());
    EXPECT_FALSE(center.getVmsVersionCodeStr(true));
    EXPECT_TRUE(logged("vms配置路径不存在"));
}

TEST_F(EngineInfoCenterTest, VmsUsableOnlyWhenListingMatchesTheRecord) {
    writeVersions({{"VmsVersionCode", "9"}});
    std::ofstream(center.getVMSPath() + "/system.img") << "disk";
    auto& store = QANMacTessel::publicTessel();
    EXPECT_FALSE(center.enableUseVms());
    EXPECT_TRUE(logged("md5值为空，无法判断当前版本是否为符合预期的版本"));

    store.setString("abc", std::string("vmskey_md5_value"));
    EXPECT_FALSE(center.enableUseVms());
    store.setString(*QANDirectory::generateDirectoryJsonStringFromPath(center.getVMSPath()),
                    EngineInfoCenter::getVmsUniqueKey("abc"));
    EXPECT_TRUE(center.enableUseVms());

    std::ofstream(center.getVMSPath() + "/system.img") << "disk grown";
    EXPECT_FALSE(center.enableUseVms());
}

TEST_F(EngineInfoCenterTest, RunningEngineAndPackages) {
    const std::string stable = slotBundle(QANApkEngineSlotStable).string();
    const std::string grey = slotBundle(QANApkEngineSlotGrey).string();
    const struct {
        std::vector<QANRunningApplication> apps;
        std::optional<QANApkEngineSlot> slot;
        bool emulator;
        bool package;
    } cases[] = {
        {{}, std::nullopt, false, false},
        {{{1, "com.velmora.qanmac.engine", "/opt/elsewhere/qan_mac.app"}},
         std::nullopt,
         true,
         false},
        {{{1, "com.velmora.qanmac.engine", "/opt/x.app"}, {2, "com.velmora.qanmac.engine", grey}},
         QANApkEngineSlotGrey,
         true,
         false},
        {{{3, "com.velmora.qanmac.engine", stable}}, QANApkEngineSlotStable, true, false},
        {{{4, "com.velmora.qanmac.app.com.velmora.macexe.notepad", "/a.app"}},
         std::nullopt,
         false,
         false},
        {{{5, "com.velmora.qanmac.app.game", "/b.app"}}, std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        running = c.apps;
        EXPECT_EQ(center.runningEngineSlot(), c.slot);
        EXPECT_EQ(center.isEmulatorRunning(), c.emulator);
        EXPECT_EQ(center.isPackageRunning(), c.package);
    }
}

TEST_F(EngineInfoCenterTest, JsonTextToDictionary) {
    EXPECT_EQ(EngineInfoCenter::parseJSONStringToDictionary(R"({"a":1})"),
              (nlohmann::json{{"a", 1}}));
    for (const char* bad : {"", "[1]", "{x", "3"}) {
        EXPECT_FALSE(EngineInfoCenter::parseJSONStringToDictionary(bad)) << bad;
    }
    EXPECT_EQ(EngineInfoCenter::getVmsUniqueKey("m"), "vmskey_m");
}

}  // namespace
