#include "StorvaneApp/StoreIpcActions.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReportRecorder.h"
#include "StoreTestEnvironment.h"
#include "StorvaneApp/QANRoutes.h"
#include "StorvaneEngine/EngineModule.h"
#include "StorvaneEngine/EngineStateManager.h"
#include "StorvaneEngine/QANSocketDataSender.h"
#include "StorvanePackages/QANApkPackage.h"
#include "StorvaneUpdates/UpdateServices.h"
#include "qan/dispatch/main_loop.h"

namespace {

using Info = std::map<std::string, std::string>;

QANSocketMsgData message(const std::string& action, const std::string& from,
                         std::optional<Info> info = std::nullopt, int64_t errorCode = 0) {
    QANSocketMsgData msg;
    msg.type = "event";
    msg.action = action;
    msg.from = from;
    msg.to = "appstore";
    msg.info = std::move(info);
    msg.error_code = errorCode;
    return msg;
}

struct Sent {
    std::string action;
    nlohmann::json info;
    std::optional<std::string> to;
};

class IpcActionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ipc::setReportSink(reports.sink());
        QANSocketDataSender::setTransport([this](const std::string& action,
                                                 const nlohmann::json& info,
                                                 const std::optional<std::string>& to) {
            sent.push_back({action, info, to});
            return true;
        });
        QANApkPackage::shared().reset();
        EngineModule::sharedInstance().reset();
        EngineStateManager::sharedInstance().reset();
        QANRoutes::Environment routes;
        routes.openOwnURLs = [this](const std::vector<std::string>& urls) {
            own.insert(own.end(), urls.begin(), urls.end());
        };
        routes.nowMs = [] { return 5.0; };
        QANRoutes::setEnvironment(routes);
    }
    void TearDown() override {
        qan::dispatch::mainLoop().runUntilIdle();
        ipc::setReportSink(nullptr);
        QANSocketDataSender::setTransport(nullptr);
        QANApkPackage::shared().reset();
        EngineModule::sharedInstance().reset();
        EngineStateManager::sharedInstance().reset();
        QANRoutes::resetEnvironment();
    }

    void handle(const QANSocketMsgData& msg) {
        const auto& table = ipc::messageHandlers();
        const auto found = table.find(msg.action);
        ASSERT_NE(found, table.end()) << msg.action;
        found->second(msg);
        qan::dispatch::mainLoop().runUntilIdle();
    }

    storvane::testing::StoreTestEnvironment env;
    storvane::testing::ReportRecorder reports;
    std::vector<Sent> sent;
    std::vector<std::string> own;
};

TEST(IpcHelpers, ReadInfo) {
    const auto msg = message("x", "com.app",
                             Info{{"engine_type", "wine"},
                                  {"empty", ""},
                                  {"requester_pid", "42"},
                                  {"wine_had_started_app", "1"}});
    EXPECT_EQ(ipc::getInfoData(msg, "engine_type"), "wine");
    EXPECT_EQ(ipc::getInfoData(msg, "empty"), std::nullopt);
    EXPECT_EQ(ipc::getInfoData(message("x", "a"), "engine_type"), std::nullopt);
    EXPECT_EQ(ipc::getEngineProcessName(msg), "wine");
    EXPECT_EQ(ipc::getEngineProcessName(message("x", "engine", Info{{"engine_type", "other"}})),
              "engine");
    EXPECT_EQ(ipc::getRequesterPid(msg), 42);
    const struct {
        const char* value;
        bool started;
        int32_t pid;
    } cases[] = {{"1", true, 1},   {"true", true, 0}, {"YES", true, 0},
                 {"0", false, 0},  {"yes", false, 0}, {"abc", false, 0},
                 {"2.5", true, 0}, {"", false, 0},    {"-3", true, 0}};
    for (const auto& c : cases) {
        const auto m =
            message("x", "a", Info{{"wine_had_started_app", c.value}, {"requester_pid", c.value}});
        EXPECT_EQ(ipc::getWineHadStartedApp(m), c.started) << c.value;
        EXPECT_EQ(ipc::getRequesterPid(m), c.pid) << c.value;
    }
}

TEST_F(IpcActionsTest, TheTableHasTheNineteenActions) {
    EXPECT_EQ(ipc::messageHandlers().size(), 19u);
    EXPECT_EQ(ipc::messageHandlers().count("fetchInstalledApps"), 0u);
}

TEST_F(IpcActionsTest, InstallResultsAndEngineLists) {
    handle(message("engineInstallApp", "wine",
                   Info{{"packageName", "com.velmora.macexe.ember"}, {"appName", "Ember"}}, 7));
    auto record = QANApkPackage::shared().getInstallApkInfoForPkgName("com.velmora.macexe.ember");
    ASSERT_TRUE(record) << "a Windows app unknown to the store is made from the engine's info";
    EXPECT_EQ(record->installStatus, InstallApkInfo::kInstallFailed);
    EXPECT_EQ(record->lastErrorCode, 7);
    EXPECT_TRUE(env.logs.contains(2, "[EXE引擎安装回调] 解析完整info, keys=appName,packageName"));

    handle(message("engineInstallApp", "engine", Info{{"packageName", ""}}));
    EXPECT_TRUE(env.logs.contains(3, "engineInstallAppHandle: packageName 为空或不存在，忽略"));

    handle(message("fetchInstalledAppsCallBack", "engine",
                   Info{{"retCode", "0"}, {"appList", R"([{"pkgName":"com.a","appName":"A"}])"}}));
    EXPECT_TRUE(QANApkPackage::shared().getInstallApkInfoForPkgName("com.a"));
    handle(message("fetchInstalledAppsCallBack", "engine", Info{{"retCode", "1"}}));
    EXPECT_TRUE(QANApkPackage::shared().getInstallApkInfoForPkgName("com.a"))
        << "a failed list changes nothing";
    handle(
        message("fetchInstalledAppsCallBack", "engine", Info{{"retCode", "0"}, {"appList", "{"}}));
    EXPECT_TRUE(QANApkPackage::shared().getInstallApkInfoForPkgName("com.a"));
    EXPECT_TRUE(env.logs.contains(4, "appList JSON解析失败"));
    handle(message("fetchInstalledAppsCallBack", "engine", Info{{"retCode", "0"}}));
    EXPECT_FALSE(QANApkPackage::shared().getInstallApkInfoForPkgName("com.a"))
        << "an empty list empties that engine's apps";
}

TEST_F(IpcActionsTest, ReadinessAsksTheEngineForItsApps) {
    handle(message("engineIsReady", "engine",
                   Info{{"versionCode", "12"}, {"reportUUID", "R1"}, {"engine_type", "engine"}}));
    handle(message("engineIsReady", "wine", Info{{"reportUUID", "ignored"}}));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].action, "fetchInstalledApps");
    EXPECT_EQ(sent[0].to, "engine");
    EXPECT_EQ(sent[1].to, "wine");
    EXPECT_EQ(reports.codes(), (std::vector<std::string>{}))
        << "engine_ready goes through the reporting facade";
    EXPECT_TRUE(EngineModule::sharedInstance().isEngineUsable(true));
    handle(message("appStoreMessageEngineExited", "service", Info{{"engine_type", "wine"}}));
    EXPECT_FALSE(EngineModule::sharedInstance().isEngineUsable(true));
}

TEST_F(IpcActionsTest, ExclusivityCheckAnswersTheService) {
    handle(message(
        "checkExclusiveForOpenApp", "com.velmora.macexe.tool",
        Info{{"engine_type", "wine"}, {"wine_had_started_app", "1"}, {"requester_pid", "abc"}}));
    handle(message("checkExclusiveForOpenApp", "com.android.app"));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].action, "checkExclusiveForOpenAppResult");
    EXPECT_EQ(sent[0].to, "service");
    EXPECT_EQ(sent[0].info, (nlohmann::json{{"result", "0"},
                                            {"canProceed", "1"},
                                            {"engine_type", "wine"},
                                            {"original_from", "com.velmora.macexe.tool"}}));
    EXPECT_EQ(sent[1].info["engine_type"], "com.android.app") << "without info: the sender";
    EXPECT_TRUE(env.logs.contains(2, "wineHadStartedApp=1，requesterPid=0"));
}

TEST_F(IpcActionsTest, ReportsCarryTheEngineAndItsStart) {
    EngineModule::sharedInstance().recordLaunchAvailableMemory("R9", 4096);
    handle(message("engineReadyTimeout", "service",
                   Info{{"engine_type", "engine"}, {"reportUUID", "R9"}}));
    handle(message("appStoreMessageReportEngineProcessExit", "service",
                   Info{{"engine_type", "wine"}, {"reportUUID", "R9"}}));
    handle(message("appStoreMessageReportEngineProcessExit", "service"));
    const auto events = reports.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, "engine_ready_timeout");
    EXPECT_EQ(events[0].params,
              (nlohmann::json{
                  {"reportUUID", "R9"}, {"engine_type", "android"}, {"available_memory", 4096}}));
    EXPECT_EQ(events[1].code, "engine_process_exit");
    EXPECT_EQ(events[1].params, (nlohmann::json{{"error_code", "unknown"},
                                                {"engineready", "unknown"},
                                                {"reportUUID", ""},
                                                {"engine_type", "wine"}}));
    EXPECT_TRUE(env.logs.contains(3, "handleReportEngineClose: info 为空，跳过上报"));
}

TEST_F(IpcActionsTest, DisconnectsOfAndroidAppsStartTheIdleTimer) {
    handle(message("disconnect", "com.velmora.macexe.tool"));
    EXPECT_FALSE(env.logs.contains(2, "APK应用退出, 启动空闲计时器"));
    handle(message("disconnect", "com.android.game"));
    EXPECT_TRUE(env.logs.contains(2, "APK应用退出, 启动空闲计时器"));
    EXPECT_TRUE(env.logs.contains(2, "[com.android.game]有进程退出, 尝试启动空闲计时器"));
}

TEST_F(IpcActionsTest, ShortcutsAndEnginesReachTheirApps) {
    handle(message("jumpToAppDetail", "com.android.game"));
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0],
              "qan://main/detail?internal_route=1&package_name=com.android.game&source=&t0=5");

    handle(message("engineRequestOpenApp", "engine", Info{{"packageName", "com.a"}}));
    EXPECT_TRUE(env.logs.contains(3, "engineInfo=0"));
    handle(message("engineRequestOpenApp", "wine",
                   Info{{"packageName", "com.b"}, {"exePath", "C:/b.exe"}}));
    EXPECT_TRUE(env.logs.contains(2, "解析引擎信息, keys=exePath,packageName, gameType=23"));
    EXPECT_TRUE(env.logs.contains(2, "已触发打开应用，packageName=com.b"));

    InstallApkInfo app;
    app.pkgName = "com.c";
    app.shortcutAppName = "C App";
    QANApkPackage::shared().updateApkInfo(app);
    handle(message("shortcutUninstall", "service", Info{{"shortcutName", "C App"}}));
    EXPECT_TRUE(env.logs.contains(2, "handleShortcutUninstall shortcutName:C App pkgName:com.c"));
    handle(message("shortcutUninstall", "service", Info{{"shortcutName", "None"}}));
    EXPECT_TRUE(env.logs.contains(2, "cannot find pkgName for shortcutName:None"));

    handle(message("engineIsQuitting", "wine", Info{{"engine_type", "wine"}}));
    EXPECT_TRUE(EngineStateManager::sharedInstance().isEngineTerminating(true));
    EXPECT_FALSE(EngineStateManager::sharedInstance().isEngineTerminating(false));
}

TEST_F(IpcActionsTest, PushItemsAreParsedBeforeTheyAreHandedOn) {
    const int before = QANRemotePushManager::sharedManager().handledCount();
    handle(message("remotePushForward", "service", Info{{"push_item", "not json"}}));
    handle(message("remotePushForward", "service", Info{{"push_item", ""}}));
    EXPECT_EQ(QANRemotePushManager::sharedManager().handledCount(), before);
    EXPECT_TRUE(env.logs.contains(4, "[远程推送] 消息体解析失败"));
    EXPECT_TRUE(env.logs.contains(3, "[远程推送] 消息体为空，忽略"));
    handle(message("remotePushForward", "service",
                   Info{{"push_item", R"({"TaskId":"t1","BusinessId":"b1","Type":3})"}}));
    EXPECT_EQ(QANRemotePushManager::sharedManager().handledCount(), before + 1);
    EXPECT_TRUE(env.logs.contains(2, "taskId=t1，businessId=b1，type=3"));
}

}  // namespace
