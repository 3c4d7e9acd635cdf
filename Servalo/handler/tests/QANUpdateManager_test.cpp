#include "Servalo/Handler/QANUpdateManager.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Servalo/Handler/UpdatePaths.h"
#include "Servalo/QANMessageCenter.h"
#include "fake_center.h"
#include "memory_store.h"
#include "qan/notify/notification_center.h"
#include "qan/paths/paths.h"
#include "qan/testsupport/test_root.h"
#include "test_files.h"

namespace servalo::handler {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FakeCenter;
using testing::MemoryStore;
using testing::readFile;
using testing::writeFile;

constexpr pid_t kStorePid = 5150;

class UpdateManagerTest : public ::testing::Test {
  public:
    void SetUp() override {
        center = std::make_shared<FakeCenter>();
        QANUpdateManager::Environment env;
        env.publicStore = &store;
        env.notifications = &notes;
        env.isStoreProcess = [](pid_t pid) { return pid == kStorePid; };
        env.storeRunsInBackground = [this](pid_t) { return storeInBackground; };
        env.terminate = [this](pid_t pid) {
            terminated.push_back(pid);
            return true;
        };
        manager = std::make_unique<QANUpdateManager>(env);
        manager->setCenter(center);
        manager->startObserving();
        source = qan::paths::cacheHome() / "downloads" / "vms";
        writeFile(source / "system.img", "new image");
        writeFile(source / "sub" / "data.bin", "new data");
        target = engineImageFolder();
        writeFile(target / "system.img", "old image");
    }

    json imageUpdate(int checkResult, const std::string& md5 = "abc123") const {
        return {{"checkResult", checkResult},
                {"vmsSourcePath", source.string()},
                {"vmsTagetPath", target.string()},
                {"vmsMd5", md5},
                {"vmsDirInfo", "{\"system.img\":{}}"}};
    }

    void disconnect(const std::string& role) {
        notes.post(PipletConnectionDidDisconnectNotification, {},
                   {{"processType", role}, {"isLastDisconnected", "1"}});
        manager->checkResult();  // waits for the attempt on the manager's queue
    }

    void engineExited() {
        notes.post(PipletEngineConnectionDidChangeNotification, {},
                   {{"processType", "engine"}, {"isConnected", "0"}});
        manager->checkResult();
    }

    std::vector<std::string> quitTargets() const {
        std::vector<std::string> out;
        for (const auto& s : center->sent()) {
            if (s.message.value("action", "") == "quitEngine") out.push_back(s.via);
        }
        return out;
    }

    qan::testsupport::TestRoot root;
    MemoryStore store;
    qan::notify::NotificationCenter notes;
    std::shared_ptr<FakeCenter> center;
    std::unique_ptr<QANUpdateManager> manager;
    fs::path source;
    fs::path target;
    bool storeInBackground = false;
    std::vector<pid_t> terminated;
};

TEST_F(UpdateManagerTest, AnnouncementsCombineTheirCheckResults) {
    manager->updateInfo(json{{"checkResult", 1}, {"vmsMd5", "first"}});
    manager->updateInfo(json{{"checkResult", 4}, {"vmsMd5", "second"}});
    manager->updateInfo(json{{"vmsMd5", "no check result: ignored"}});
    EXPECT_EQ(manager->checkResult(), 5);
    EXPECT_EQ(manager->pendingInfo().value()["vmsMd5"], "second");
}

TEST_F(UpdateManagerTest, ResetDropsThePendingUpdate) {
    manager->updateInfo(imageUpdate(1));
    manager->updateInfo(std::nullopt);
    disconnect("appstore");
    EXPECT_FALSE(manager->pendingInfo());
    EXPECT_EQ(readFile(target / "system.img"), "old image");
}

TEST_F(UpdateManagerTest, StoreQuitWithoutEnginesCopiesTheImageAtOnce) {
    manager->updateInfo(imageUpdate(1));
    disconnect("appstore");
    EXPECT_EQ(readFile(target / "system.img"), "new image");
    EXPECT_EQ(readFile(target / "sub" / "data.bin"), "new data");
    EXPECT_EQ(store.getString("vmskey_md5_value"), "abc123");
    EXPECT_EQ(store.getString("vmskey_abc123"), "{\"system.img\":{}}");
    EXPECT_FALSE(manager->pendingInfo());
    // Nothing is left beside the image from the swap.
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
        EXPECT_EQ(entry.path().filename(), "vms");
    }
}

TEST_F(UpdateManagerTest, EngineDisconnectsDoNotTriggerAnAttempt) {
    manager->updateInfo(imageUpdate(1));
    disconnect("engine");
    disconnect("wine");
    EXPECT_TRUE(manager->pendingInfo());
    EXPECT_EQ(readFile(target / "system.img"), "old image");
}

TEST_F(UpdateManagerTest, IdleAndroidEngineIsAskedToQuitAndTheCopyFollowsItsExit) {
    center->connect("engine", 9, 900);
    manager->updateInfo(imageUpdate(1));
    disconnect("appstore");
    EXPECT_EQ(quitTargets(), std::vector<std::string>{"engine"});
    EXPECT_EQ(readFile(target / "system.img"), "old image");

    center->disconnect("engine");
    engineExited();
    EXPECT_EQ(readFile(target / "system.img"), "new image");
    EXPECT_FALSE(manager->pendingInfo());
}

TEST_F(UpdateManagerTest, IdleWineEngineIsAskedToQuitAndTheInstallRunsAtOnce) {
    center->connect("wine", 9, 900);
    manager->updateInfo(imageUpdate(1));
    disconnect("com.game");
    EXPECT_EQ(quitTargets(), std::vector<std::string>{"wine"});
    EXPECT_EQ(readFile(target / "system.img"), "new image");
}

struct BusyCase {
    const char* name;
    const char* otherRole;
};

class UpdateManagerBusyTest : public UpdateManagerTest,
                              public ::testing::WithParamInterface<BusyCase> {};

TEST_P(UpdateManagerBusyTest, UpdateWaitsWhileTheEngineIsInUse) {
    center->connect("engine", 9, 900);
    center->connect(GetParam().otherRole, 10, 901);
    manager->updateInfo(imageUpdate(1));
    disconnect("com.gone");
    EXPECT_TRUE(quitTargets().empty());
    EXPECT_TRUE(manager->pendingInfo());
    EXPECT_EQ(readFile(target / "system.img"), "old image");
}

INSTANTIATE_TEST_SUITE_P(Busy, UpdateManagerBusyTest,
                         ::testing::Values(BusyCase{"Shortcut", "com.game"},
                                           BusyCase{"Store", "appstore"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Copies that must not happen: the update is cleared and the old image stays.
struct NoCopyCase {
    const char* name;
    std::function<void(UpdateManagerTest&, json&)> prepare;
};

class UpdateManagerNoCopyTest : public UpdateManagerTest,
                                public ::testing::WithParamInterface<NoCopyCase> {};

TEST_P(UpdateManagerNoCopyTest, KeepsTheOldImage) {
    json info = imageUpdate(1);
    GetParam().prepare(*this, info);
    manager->updateInfo(info);
    disconnect("appstore");
    EXPECT_EQ(readFile(target / "system.img"), "old image");
    EXPECT_FALSE(manager->pendingInfo());
    EXPECT_NE(store.getString("vmskey_abc123"), std::optional<std::string>("{\"system.img\":{}}"));
}

INSTANTIATE_TEST_SUITE_P(
    NoCopy, UpdateManagerNoCopyTest,
    ::testing::Values(
        NoCopyCase{"AlreadyInstalled",
                   [](UpdateManagerTest& t, json&) {
                       t.store.setString("vmskey_md5_value", "abc123");
                       t.store.setString("vmskey_abc123", "earlier");
                   }},
        NoCopyCase{"StoreCopiesItItself",
                   [](UpdateManagerTest& t, json&) { t.store.setBool("copy_vms_abc123", true); }},
        NoCopyCase{"NoImageBit", [](UpdateManagerTest&, json& i) { i["checkResult"] = 2; }},
        NoCopyCase{"ZeroCheckResult", [](UpdateManagerTest&, json& i) { i["checkResult"] = 0; }},
        NoCopyCase{"EmptyMd5", [](UpdateManagerTest&, json& i) { i["vmsMd5"] = ""; }},
        NoCopyCase{"MissingSource",
                   [](UpdateManagerTest& t, json& i) {
                       i["vmsSourcePath"] = (t.source.parent_path() / "nothing").string();
                   }},
        NoCopyCase{"TargetElsewhere",
                   [](UpdateManagerTest& t, json& i) {
                       writeFile(t.root.path() / "victim" / "system.img", "old image");
                       i["vmsTagetPath"] = (t.root.path() / "victim").string();
                   }},
        NoCopyCase{"TargetEscapesByDotDot",
                   [](UpdateManagerTest& t, json& i) {
                       i["vmsTagetPath"] = (t.target / ".." / ".." / "victim").string();
                   }},
        NoCopyCase{"RelativeTarget",
                   [](UpdateManagerTest&, json& i) { i["vmsTagetPath"] = "vms"; }},
        NoCopyCase{"SourceOutsideTheUsersFolders",
                   [](UpdateManagerTest&, json& i) { i["vmsSourcePath"] = "/etc"; }},
        NoCopyCase{"SourceInsideTarget",
                   [](UpdateManagerTest& t, json& i) { i["vmsSourcePath"] = (t.target).string(); }},
        NoCopyCase{"CopyFailsHalfway",
                   [](UpdateManagerTest& t, json&) {
                       // A pipe cannot be copied: the copy fails after the files before it.
                       ASSERT_EQ(::mkfifo((t.source / "zz.pipe").c_str(), 0600), 0);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

struct StoreModeCase {
    const char* name;
    bool background;
    pid_t storePid;
    bool terminated;
};

class UpdateManagerStoreTest : public UpdateManagerTest,
                               public ::testing::WithParamInterface<StoreModeCase> {};

TEST_P(UpdateManagerStoreTest, EndsOnlyAHiddenStore) {
    const StoreModeCase& c = GetParam();
    storeInBackground = c.background;
    center->connect("appstore", 3, c.storePid);
    manager->updateInfo(json{{"checkResult", 4}});
    disconnect("com.game");
    EXPECT_EQ(terminated, c.terminated ? std::vector<pid_t>{c.storePid} : std::vector<pid_t>{});
    EXPECT_FALSE(manager->pendingInfo());
}

INSTANTIATE_TEST_SUITE_P(StoreModes, UpdateManagerStoreTest,
                         ::testing::Values(StoreModeCase{"Background", true, kStorePid, true},
                                           StoreModeCase{"Foreground", false, kStorePid, false},
                                           StoreModeCase{"PidIsNotOurStore", true, 77, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateManagerTest, RestartRequestIsKeptUntilCleared) {
    EXPECT_FALSE(manager->needRestartMarket());
    manager->setNeedRestartMarket(true);
    EXPECT_TRUE(manager->needRestartMarket());
    manager->setNeedRestartMarket(false);
    EXPECT_FALSE(manager->needRestartMarket());
}

}  // namespace
}  // namespace servalo::handler
