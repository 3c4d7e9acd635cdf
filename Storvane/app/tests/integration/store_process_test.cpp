// The store program as a real process: the status query, the self-install, the hand-off of a
// second start, the background start, the IPC actions and the start-up order, each with the
// service, the stand-in engines and the stand-in backend as real processes too.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "StorvaneApp/StorePresentation.h"
#include "StorvaneCore/QANStoreDefaults.h"
#include "qan/fileio/file_io.h"
#include "qan/paths/paths.h"
#include "qan/testsupport/eventually.h"
#include "store_process_fixture.h"
#include "test_client.h"

namespace storvane::testing {
namespace {

namespace fs = std::filesystem;
using servalo::testing::TestClient;

std::string readText(const fs::path& file) {
    std::string text, error;
    (void)qan::fileio::readWholeFile(file, text, error);
    return text;
}

std::string socketPath() {
    return qan::paths::socketPath("qanMac." + std::to_string(::geteuid()) + ".socket")
        .path()
        .string();
}

QANSocketMsgData event(const std::string& action, const std::string& to,
                       std::map<std::string, std::string> info = {}) {
    QANSocketMsgData message;
    message.action = action;
    message.to = to;
    message.info = std::move(info);
    return message;
}

// Where `text` first appears in `log`; npos when it does not.
std::size_t at(const std::string& log, const std::string& text) { return log.find(text); }

using StoreProcess = StoreProcessTest;

TEST_F(StoreProcess, StatusQueryNeedsNoDisplayAndReadsThePlugIns) {
    const auto plugin = [](const fs::path& bundle, const std::string& name) {
        const fs::path dir = bundle / "Contents" / "PlugIns" / name / "Contents";
        fs::create_directories(dir);
        std::ofstream(dir / "Info.plist")
            << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>NSExtension</key><dict>"
               "<key>NSExtensionPointIdentifier</key><string>com.apple.FinderSync</string>"
               "</dict></dict></plist>";
    };
    const fs::path none = placeBundle(root_->path() / "none");
    const fs::path one = placeBundle(root_->path() / "one");
    plugin(one, "Foldwise.appex");
    const fs::path two = placeBundle(root_->path() / "two");
    plugin(two, "Foldwise.appex");
    plugin(two, "Second.appex");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    const struct {
        fs::path bundle;
        const char* state;
    } cases[] = {{none, "unknown"}, {one, "disabled"}, {two, "unknown"}};
    for (const auto& c : cases) {
        const auto result = run(c.bundle, {"--context-menu-extension-status"});
        ASSERT_TRUE(result.launched) << result.error;
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        ASSERT_FALSE(result.out.empty());
        EXPECT_NE(result.out.back(), '\n') << "no line break after the object";
        EXPECT_EQ(nlohmann::json::parse(result.out),
                  (nlohmann::json{{"protocol", 1},
                                  {"state", c.state},
                                  {"application", fs::canonical(c.bundle).string()}}));
    }
    EXPECT_FALSE(fs::exists(qan::paths::applications() / "Storvane.app"))
        << "the query installs nothing";
}

TEST_F(StoreProcess, InstallsItselfFromAnExtractedImageAndRelaunches) {
    const fs::path image = root_->path() / "Downloads" / "macqan_1001_Ab3.dmg";
    const fs::path source = placeBundle(image);
    const fs::path installed = qan::paths::applications() / "Storvane.app";

    auto& first = start(source);
    const std::optional<int> status = first.waitForExit();
    ASSERT_TRUE(status && WIFEXITED(*status)) << "the installing start never ended";
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(fs::is_regular_file(executableOf(installed)));
    EXPECT_TRUE(fs::is_directory(source)) << "the image is left as it was";

    const std::string entry = readText(qan::paths::desktopEntries() / "com.velmora.qanmac.desktop");
    EXPECT_NE(entry.find("Exec=\"" + executableOf(installed).string() + "\" %u"), std::string::npos)
        << entry;
    EXPECT_TRUE(QANStoreDefaults::standard().boolForKey("QANChannelApplyFromInstall"));
    const std::string installLog =
        readText(qan::paths::logs("com.velmora.qanmac") / "QANInstallation.log");
    EXPECT_NE(installLog.find("[PromotionSource] 反查结果: branch=volumes, dmgFilePath=" +
                              image.string() + ", dmgFileName=macqan_1001_Ab3.dmg"),
              std::string::npos)
        << installLog;

    EXPECT_NE(installLog.find("[PromotionSource] 解析字段: parseOk=1, fmt=2, pkg=<nil>, ch=1001, "
                              "hash=Ab3"),
              std::string::npos)
        << installLog;

    ASSERT_TRUE(qan::testsupport::eventually([&] {
        return !processesOf(executableOf(installed)).empty();
    })) << "the installed copy was never started";
    EXPECT_TRUE(waitForServiceLog("Process registered: appstore"))
        << "the relaunched store did not start the service and join it";
    // The installed copy takes the promotion record over and asks the backend for its source.
    EXPECT_TRUE(qan::testsupport::eventually([&] {
        return !backend_->commands("qanmac_get_install_source").empty();
    })) << "the promotion record never reached the relaunched store";
}

TEST_F(StoreProcess, ASecondStartHandsItsURLsToTheRunningStore) {
    const fs::path bundle = placeBundle(qan::paths::applications());
    auto& store = start(bundle);
    ASSERT_TRUE(waitForLog("applicationDidFinishLaunch finish"));

    const auto handed = run(bundle, {"qan://main/show?from=handoff"});
    EXPECT_EQ(handed.exitStatus, 0) << handed.err;
    EXPECT_TRUE(waitForLog("[URL处理] 正在处理URL: qan://main/show?from=handoff"));
    EXPECT_TRUE(waitForLog("[main/show] 仅置前主窗口，不跳转页面"));

    std::ofstream(root_->path() / "game.apk") << "apk";
    const auto file = run(bundle, {(root_->path() / "game.apk").string()});
    EXPECT_EQ(file.exitStatus, 0);
    EXPECT_TRUE(waitForLog("处理 APK 文件: " + (root_->path() / "game.apk").string()));

    const auto reopen = run(bundle, {});
    EXPECT_EQ(reopen.exitStatus, 0);
    EXPECT_TRUE(waitForLog("applicationShouldHandleReopen"));
    EXPECT_TRUE(store.running()) << "the running store goes on";
    EXPECT_EQ(processesOf(executableOf(bundle)).size(), 1u) << "one store per bundle";
}

TEST_F(StoreProcess, ABackgroundStartShowsNothingAndOnlyRefreshesUpdates) {
    const fs::path bundle = placeBundle(qan::paths::applications());
    auto& store = start(bundle, {"--runBackground"});
    ASSERT_TRUE(waitForLog("use local db. update apk info"));
    EXPECT_EQ(readText(StorePresentation::fileFor(store.pid())), "accessory");
    const std::string log = storeLog();
    EXPECT_NE(log.find("checkIsBackgroundMode isBackgroundMode = YES"), std::string::npos);
    EXPECT_NE(log.find("是否后台启动:1"), std::string::npos);
    EXPECT_EQ(log.find("setupMainUI"), std::string::npos) << "no main window in the background";
}

TEST_F(StoreProcess, AnswersIpcActionsOfEnginesShortcutsAndTheService) {
    const fs::path bundle = placeBundle(qan::paths::applications());
    start(bundle);
    ASSERT_TRUE(waitForServiceLog("Process registered: appstore"));
    // Ready engines are asked for their apps; their lists come back to the store.
    startEngine("engine");
    startEngine("wine");
    EXPECT_TRUE(waitForLog("engineIsReady: engine"));
    EXPECT_TRUE(waitForLog("fetchInstalledAppsCallBack appList count=0, isExeEngine=NO"));
    EXPECT_TRUE(waitForLog("fetchInstalledAppsCallBack appList count=0, isExeEngine=YES"));

    TestClient shortcut(socketPath(), {});
    ASSERT_TRUE(shortcut.connect("com.velmora.sample.lumennotes"));
    ASSERT_TRUE(shortcut.send(event("jumpToAppDetail", "appstore")));
    EXPECT_TRUE(waitForLog(
        "尝试路由URL: "
        "qan://main/detail?internal_route=1&package_name=com.velmora.sample.lumennotes"));

    // The service asks the store before it lets a shortcut's start through to the engine.
    const TestClient::Answer answer = shortcut.request(
        event("startApp", "engine", {{"packageName", "com.velmora.sample.lumennotes"}}), 60000);
    ASSERT_TRUE(answer.arrived);
    EXPECT_EQ(answer.response.from, "engine") << "the store let the start through";
    EXPECT_TRUE(waitForLog(
        "[互斥检查] 检查完成，pkgName=com.velmora.sample.lumennotes，result=0，canProceed=1"));
}

TEST_F(StoreProcess, StartUpTasksRunInOrderAndTheEnginesJoin) {
    const fs::path bundle = placeBundle(qan::paths::applications());
    start(bundle);
    ASSERT_TRUE(waitForServiceLog("Listening at"));
    startEngine("engine");
    startEngine("wine");
    ASSERT_TRUE(waitForLog("[AsyncTaskManager] finish StartEngineTask(wine)"));
    const std::string log = storeLog();
    const std::size_t check = at(log, "[AsyncTaskManager] finish CheckForUpdateTask");
    const std::size_t allowed = at(log, "setCanStartEngine:1");
    const std::size_t android = at(log, "[AsyncTaskManager] start StartEngineTask(engine)");
    const std::size_t androidDone = at(log, "[AsyncTaskManager] finish StartEngineTask(engine)");
    const std::size_t windows = at(log, "[AsyncTaskManager] start StartEngineTask(wine)");
    ASSERT_NE(check, std::string::npos);
    EXPECT_LT(check, allowed);
    EXPECT_LT(allowed, android) << "engine starts are allowed once the update check completed";
    EXPECT_LT(androidDone, windows) << "the Windows engine waits for the Android one";
    EXPECT_NE(at(log, "[AsyncTaskManager] finish FetchAppConfigTask"), std::string::npos);

    EXPECT_TRUE(waitForServiceLog("Process registered: engine"));
    EXPECT_TRUE(waitForServiceLog("Process registered: wine"));
}

}  // namespace
}  // namespace storvane::testing
