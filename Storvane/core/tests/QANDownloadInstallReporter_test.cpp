#include "StorvaneCore/QANDownloadInstallReporter.h"

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ReportRecorder.h"
#include "StoreTestEnvironment.h"
#include "qan/dispatch/serial_queue.h"

namespace {

using storvane::testing::ReportRecorder;
using storvane::testing::StoreTestEnvironment;
using Codes = std::vector<std::string>;

class ReporterTest : public ::testing::Test {
  protected:
    ReporterTest() {
        QANDownloadInstallReporter::Environment reporterEnv;
        reporterEnv.report = events.sink();
        reporterEnv.downloadRecord =
            [this](const std::string& pkg) -> std::optional<QANApkInfoModel> {
            auto found = stored.find(pkg);
            if (found == stored.end()) return std::nullopt;
            return found->second;
        };
        reporterEnv.installedRecord =
            [this](const std::string& pkg) -> std::optional<InstallApkInfo> {
            auto found = installed.find(pkg);
            if (found == installed.end()) return std::nullopt;
            return found->second;
        };
        reporterEnv.networkReachable = [this] { return reachable; };
        reporterEnv.mainQueue = &main;
        reporterEnv.failureDelay = std::chrono::milliseconds(100);
        reporterEnv.now = [] { return 1700000000.4; };
        reporterEnv.random32 = [] { return 123456u; };
        QANDownloadInstallReporter::setEnvironment(reporterEnv);
        QANDownloadInstallReporter::resetProcessState();
    }
    ~ReporterTest() override {
        QANDownloadInstallReporter::resetProcessState();
        QANDownloadInstallReporter::setEnvironment({});
    }

    static QANApkInfoModel record(const std::string& pkg, const char* state = QANApkStateInit) {
        QANApkInfoModel model(pkg, state);
        model.name = "Game";
        return model;
    }

    // Waits past the failure delay, for the main queue to have run what it had.
    void waitPastFailureDelay() {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        main.sync([] {});
    }

    StoreTestEnvironment env;
    ReportRecorder events;
    std::map<std::string, QANApkInfoModel> stored;
    std::map<std::string, InstallApkInfo> installed;
    bool reachable = true;
    qan::dispatch::SerialQueue main{"test.main"};
};

TEST_F(ReporterTest, StateTransitions) {
    // Each step moves the record to a state (with a download progress); the codes are what
    // the whole sequence sends.
    struct Step {
        const char* state;
        double progress = 0;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        Codes codes;
    } cases[] = {
        {"a download", {{"active"}}, {"app_pre_download", "app_download"}},
        {"resume after a pause",
         {{"active"}, {"paused"}, {"active"}},
         {"app_pre_download", "app_download", "app_pause", "app_continue"}},
        {"pause, resume, pause",
         {{"active"}, {"paused"}, {"active"}, {"paused"}},
         {"app_pre_download", "app_download", "app_pause", "app_continue", "app_pause"}},
        {"fetched without progress starts a download",
         {{"fetchComplete"}, {"active"}},
         {"app_pre_download", "app_download"}},
        {"fetched with progress continues",
         {{"fetchComplete", 0.3}, {"active", 0.3}},
         {"app_continue"}},
        {"the whole life",
         {{"active"}, {"complete"}, {"BeginInstall"}, {"Installing"}, {"Installed"}},
         {"app_pre_download", "app_download", "app_downloaded", "app_install", "app_installed"}},
        {"uninstall",
         {{"Installed"}, {"BeginUninstall"}, {"UnInstalling"}, {"EndUninstall"}},
         {"app_installed", "app_uninstall", "app_uninstalled"}},
        {"an uninstall from INIT sends nothing", {{"EndUninstall"}}, {}},
        {"install and uninstall failures",
         {{"BeginInstall"}, {"InstallError"}, {"BeginUninstall"}, {"UnInstallError"}},
         {"app_install", "app_install_failed", "app_uninstall", "app_uninstall_failed"}},
        {"states without events", {{"waiting"}, {"NeedUpdate"}, {"removed"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QANDownloadInstallReporter::resetProcessState();
        events.clear();
        QANApkInfoModel model = record("com.flow");
        for (const Step& step : c.steps) {
            model.downloadPercent = step.progress;
            model.updateApkState(step.state, "test");
        }
        EXPECT_EQ(events.codes(), c.codes);
    }
}

TEST_F(ReporterTest, RepeatedEventsAreDropped) {
    QANApkInfoModel model = record("com.twice", QANApkStateActive);
    QANDownloadInstallReporter::reportStateChange(&model, "paused", "active", "", std::nullopt);
    QANDownloadInstallReporter::reportStateChange(&model, "paused", "active", "", std::nullopt);
    EXPECT_EQ(events.codes(), Codes{"app_pause"});
    EXPECT_TRUE(
        env.logs.contains(3, "[防重] 事件已上报过，跳过: eventCode=app_pause, pkgName=com.twice"));
}

TEST_F(ReporterTest, AFailureIsHeldBackAndAResumeCancelsIt) {
    QANApkInfoModel model = record("com.flaky");
    model.updateApkState(QANApkStateActive, "start");
    model.updateApkState(QANApkStateError, "fail", QANError{"NSURLErrorDomain", -1009, "offline"},
                         true);
    EXPECT_TRUE(QANDownloadInstallReporter::hasPendingFailedReport("com.flaky"));
    model.updateApkState(QANApkStateActive, "retry");
    waitPastFailureDelay();
    EXPECT_EQ(events.codes(), (Codes{"app_pre_download", "app_download"}))
        << "the resume cancels the failure, and its app_download is a repeat";
    EXPECT_FALSE(QANDownloadInstallReporter::hasPendingFailedReport("com.flaky"));
}

TEST_F(ReporterTest, AFailureIsSentOnceAfterTheDelay) {
    for (bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        QANDownloadInstallReporter::resetProcessState();
        events.clear();
        reachable = online;
        QANApkInfoModel model = record("com.broken", QANApkStateActive);
        model.updateApkState(QANApkStateError, "fail", QANError{"NSURLErrorDomain", -1001, "slow"},
                             true);
        reachable = true;  // what counts is the network when the failure happened
        EXPECT_TRUE(events.codes().empty()) << "nothing before the delay";
        waitPastFailureDelay();
        ASSERT_EQ(events.codes(), Codes{"app_download_failed"});
        const nlohmann::json params = events.last("app_download_failed").params;
        EXPECT_EQ(params["error_code"], online ? "-1001" : "NONET_-1001");
        EXPECT_EQ(params["error_domain"], "NSURLErrorDomain");
        EXPECT_EQ(params["error_message"], "slow");
    }
}

TEST_F(ReporterTest, ANewerFailureReplacesTheOlderOne) {
    QANApkInfoModel model = record("com.again", QANApkStateActive);
    QANDownloadInstallReporter::reportAppDownloadFailed(&model, QANError{"D", 1, "first"});
    QANDownloadInstallReporter::reportAppDownloadFailed(&model, QANError{"D", 2, "second"});
    waitPastFailureDelay();
    ASSERT_EQ(events.codes(), Codes{"app_download_failed"});
    EXPECT_EQ(events.last("app_download_failed").params["error_code"], "2");
}

TEST_F(ReporterTest, AnInstalledAppsDownloadIsAnUpdate) {
    for (int64_t type : {0, 1, 2}) {
        QANDownloadInstallReporter::resetProcessState();
        events.clear();
        installed["com.installed"].pkgName = "com.installed";
        installed["com.installed"].installedApkUpdateType = type;
        QANApkInfoModel model = record("com.installed");
        model.updateApkState(QANApkStateActive, "update download");
        EXPECT_EQ(events.codes(), Codes{}) << type;
    }
}

TEST_F(ReporterTest, AReinstalledNativeAppAfterItsUninstallIsNotReported) {
    QANApkInfoModel native = record("com.velmora.macgame.com.example.Tool", QANApkStateInstalled);
    native.gameType = 21;
    native.updateApkState(QANApkStateBeginUninstall, "");
    native.updateApkState(QANApkStateUnInstalling, "");
    QANDownloadInstallReporter::reportAppUninstalled(&native);
    native.updateApkState(QANApkStateInstalled, "");
    EXPECT_EQ(events.codes(), (Codes{"app_uninstall", "app_uninstalled"}));

    QANApkInfoModel other = record("com.example.game", QANApkStateInit);
    other.updateApkState(QANApkStateEndUninstall, "");  // forgets the last event
    other.updateApkState(QANApkStateInstalled, "");
    other.updateApkState(QANApkStateEndUninstall, "");
    other.updateApkState(QANApkStateInstalled, "");
    EXPECT_EQ(events.codes(), (Codes{"app_uninstall", "app_uninstalled", "app_installed",
                                     "app_uninstalled", "app_installed"}));
}

TEST_F(ReporterTest, TheLastEventMapIsBounded) {
    for (int i = 0; i < 100; ++i) {
        QANApkInfoModel model = record("com.p" + std::to_string(1000 + i), QANApkStateActive);
        QANDownloadInstallReporter::reportAppPause(&model);
    }
    EXPECT_EQ(QANDownloadInstallReporter::lastReportedCount(), 100u);
    QANDownloadInstallReporter::updateLastReportedState("com.p1000", "app_continue");
    EXPECT_EQ(QANDownloadInstallReporter::lastReportedCount(), 100u)
        << "a known key evicts nothing";
    QANDownloadInstallReporter::updateLastReportedState("com.z", "app_pause");
    EXPECT_EQ(QANDownloadInstallReporter::lastReportedCount(), 51u);
    EXPECT_EQ(QANDownloadInstallReporter::getLastReportedState("com.p1000"), std::nullopt);
    EXPECT_EQ(QANDownloadInstallReporter::getLastReportedState("com.p1099"), "app_pause");
    EXPECT_TRUE(
        env.logs.contains(3, "[内存清理] lastReportedStates 超过限制(100)，已清理50条记录"));
}

TEST_F(ReporterTest, TheEventRecord) {
    QANApkInfoModel model = record("com.velmora.macexe.notepad");
    model.reportCardId = "card7";
    model.downloadTaskId = "t1";
    model.parentCateId = -1;
    model.size = 0;
    QANDownloadInstallReporter::reportAppPause(&model);
    const nlohmann::json params = events.last("app_pause").params;
    EXPECT_EQ(params["pkgname"], "com.velmora.macexe.notepad");
    EXPECT_EQ(params["appname"], "Game");
    EXPECT_EQ(params["card_id"], "card7");
    EXPECT_EQ(params["download_task_id"], "t1");
    EXPECT_EQ(params["download_id"], "com.velmora.macexe.notepad_1700000000_3456");
    EXPECT_EQ(params["parent_cate_id"], "-1");
    EXPECT_EQ(params["format_type"], "exe");
    EXPECT_EQ(params["finalize"], "0");
    EXPECT_EQ(params["install_report_version"], "1.0");
    for (const char* absent : {"appid", "version_name", "version_code", "md5", "apk_url", "size",
                               "game_type", "update_type", "error_code", "cardid"}) {
        EXPECT_FALSE(params.contains(absent)) << absent;
    }
}

TEST_F(ReporterTest, SessionIds) {
    QANApkInfoModel fresh = record("com.new");
    QANDownloadInstallReporter::ensureDownloadSessionId(fresh);
    EXPECT_EQ(fresh.downloadSessionId, "com.new_1700000000_3456");

    InstallApkInfo app;
    app.pkgName = "com.kept";
    app.downloadSessionId = "com.kept_1_1";
    app.isInstallInEngine = true;
    app.versionCode = "7";
    app.versionName = "1.7";
    installed["com.kept"] = app;
    QANApkInfoModel kept = record("com.kept");
    QANDownloadInstallReporter::ensureDownloadSessionId(kept);
    EXPECT_EQ(kept.downloadSessionId, "com.kept_1_1");
    EXPECT_EQ(kept.lastInstallVersionCode, "7");
    EXPECT_EQ(kept.lastInstallVersionName, "1.7");

    // A cancelled first download ends its session; a cancelled update keeps it.
    QANDownloadInstallReporter::reportAppDeleteTask(&fresh);
    EXPECT_EQ(fresh.downloadSessionId, "");
    QANDownloadInstallReporter::reportAppDeleteTask(&kept);
    EXPECT_EQ(kept.downloadSessionId, "com.kept_1_1");
    EXPECT_EQ(QANDownloadInstallReporter::generateDownloadSessionId(nullptr), std::nullopt);
}

TEST_F(ReporterTest, AnInAppInstallReportsItsUpdateFirst) {
    InstallApkInfo app;
    app.pkgName = "com.inapp";
    app.isInstallInEngine = true;
    app.versionName = "1.0";
    app.installedApkUpdateType = 2;
    installed["com.inapp"] = app;
    QANApkInfoModel model = record("com.inapp", QANApkStateComplete);
    model.installFrom = QANInstallFromInsideApp;
    model.updateApkState(QANApkStateBeginInstall, "");
    ASSERT_EQ(events.codes(), (Codes{"app_update", "app_install"}));
    const nlohmann::json update = events.last("app_update").params;
    EXPECT_EQ(update["update_type"], "3") << "the callback overrides the forced type";
    EXPECT_EQ(update["action_type"], "1");
    EXPECT_EQ(update["last_install_version_name"], "1.0");
    EXPECT_EQ(model.actionType, "1");
    EXPECT_FALSE(model.isLocalInstallReady);
}

TEST_F(ReporterTest, UpdateTypesFromTheInstalledRecord) {
    const struct {
        int64_t installedType;
        std::optional<std::string> updateType;
    } cases[] = {{2, "4"}, {1, "2"}, {0, std::nullopt}};
    for (const auto& c : cases) {
        QANDownloadInstallReporter::resetProcessState();
        events.clear();
        installed["com.up"].pkgName = "com.up";
        installed["com.up"].installedApkUpdateType = c.installedType;
        QANApkInfoModel model = record("com.up");
        QANDownloadInstallReporter::reportAppUpdate(&model);
        const nlohmann::json params = events.last("app_update").params;
        if (c.updateType) {
            EXPECT_EQ(params["update_type"], *c.updateType);
        } else {
            EXPECT_FALSE(params.contains("update_type"));
        }
    }
}

TEST_F(ReporterTest, LocalInstallsSendTheirOwnResult) {
    QANApkInfoModel model = record("com.local", QANApkStateComplete);
    model.installFrom = QANInstallFromLocalInstall;
    model.isLocalInstallReady = true;
    model.updateApkState(QANApkStateBeginInstall, "");
    model.updateApkState(QANApkStateInstalled, "");
    EXPECT_EQ(events.codes(), (Codes{"app_install", "app_installed", "local_apk_install_success"}));
    EXPECT_EQ(events.last("local_apk_install_success").params,
              (nlohmann::json{{"pkgname", "com.local"}, {"format_type", "apk"}}));
    EXPECT_EQ(model.actionType, "0");
}

TEST_F(ReporterTest, OpenAndExitByPackageName) {
    stored["com.open"] = record("com.open", QANApkStateInstalled);
    QANDownloadInstallReporter::reportAppOpen(nullptr, "com.open");
    QANDownloadInstallReporter::reportExitApp(nullptr, "com.open");
    QANDownloadInstallReporter::reportAppOpenFailed(nullptr, "com.open",
                                                    QANError{"Open", 3, "no shortcut"});
    QANDownloadInstallReporter::reportAppOpen(nullptr, "com.unknown");
    QANDownloadInstallReporter::reportAppOpen(nullptr, "");
    EXPECT_EQ(events.codes(), (Codes{"app_open", "exit_app", "app_open_failed"}));
    EXPECT_EQ(events.last("app_open_failed").params["error_code"], "3");
    EXPECT_TRUE(env.logs.contains(3, "[上报] 打开应用失败: 未找到应用信息, pkgName=com.unknown"));
    EXPECT_TRUE(env.logs.contains(3, "[上报] 打开应用失败: model 和 pkgName 均为空"));
    EXPECT_EQ(QANDownloadInstallReporter::getLastReportedState("com.open"), std::nullopt)
        << "open and exit are not recorded";
}

TEST_F(ReporterTest, MissingRecordsAreRefused) {
    QANDownloadInstallReporter::reportStateChange(nullptr, "active", "INIT", "", std::nullopt);
    QANDownloadInstallReporter::reportAppDownload(nullptr);
    QANDownloadInstallReporter::reportAppDownloadFailed(nullptr, std::nullopt);
    QANApkInfoModel unnamed;
    QANDownloadInstallReporter::reportAppPause(&unnamed);
    EXPECT_TRUE(events.codes().empty());
    EXPECT_TRUE(env.logs.contains(4, "[状态变更上报失败] model 或 newState 为空"));
    EXPECT_TRUE(env.logs.contains(4, "[下载失败] model 或 pkgName 为空"));
}

}  // namespace
