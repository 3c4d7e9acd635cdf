#include "qan_engine/engine_behaviour.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "qan/testsupport/test_root.h"
#include "qan_engine/engine_actions.h"
#include "qan_engine/engine_errors.h"
#include "qan_engine/engine_messages.h"
#include "read_text.h"
#include "tool_path.h"

namespace qan_engine {
namespace {

QANSocketMsgData request(const std::string& action, Info info,
                         const std::string& from = "appstore") {
    QANSocketMsgData message;
    message.type = "request";
    message.action = action;
    message.from = from;
    message.info = std::move(info);
    return message;
}

class EngineBehaviourTest : public ::testing::Test {
  protected:
    qan::testsupport::TestRoot root;
    std::filesystem::path dataDir = root.path() / "engine-data";
    testing::ToolFolder tools{root.path() / "bin"};
    testing::PathGuard path{tools.path()};  // no aapt, no wine unless a test adds them
    InstallRegistry registry{dataDir / "installs.json"};
    AppRunner runner{dataDir / "logs"};

    std::filesystem::path package(const std::string& name) {
        const std::filesystem::path file = root.path() / name;
        std::ofstream(file) << "package bytes";
        return file;
    }

    std::unique_ptr<EngineBehaviour> make(Role role) {
        registry.load();
        return std::make_unique<EngineBehaviour>(role, registry, runner, dataDir);
    }

    // Installs `file` and checks that it worked.
    std::string install(EngineBehaviour& engine, const std::string& key,
                        const std::filesystem::path& file, const std::string& packageName = "") {
        Info info{{key, file.string()}};
        if (!packageName.empty()) info["packageName"] = packageName;
        ActionOutcome out = engine.installApp(request("installApp", info));
        EXPECT_TRUE(out.response && out.response->error_code == 0);
        return out.response ? infoValue(*out.response, "packageName") : "";
    }
};

TEST_F(EngineBehaviourTest, InstallRecordsTheApkAndTellsTheStore) {
    auto engine = make(Role::Engine);
    ActionOutcome out = engine->installApp(request(
        "installApp", {{"apkPath", package("com.example.game.apk").string()}, {"shareFile", "0"}}));
    ASSERT_TRUE(out.response);
    EXPECT_EQ(out.response->error_code, 0);
    EXPECT_EQ(infoValue(*out.response, "packageName"), "com.example.game");
    EXPECT_EQ(infoValue(*out.response, "manifestSource"), "fileName");
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].action, "engineInstallApp");
    EXPECT_EQ(out.messages[0].to, "appstore");
    EXPECT_EQ(infoValue(out.messages[0], "packageName"), "com.example.game");

    const nlohmann::json saved =
        nlohmann::json::parse(testing::readText(dataDir / "installs.json"));
    ASSERT_EQ(saved["apps"].size(), 1u);
    EXPECT_EQ(saved["apps"][0]["packageName"], "com.example.game");
    EXPECT_EQ(saved["apps"][0]["manifestSource"], "fileName");
}

TEST_F(EngineBehaviourTest, InstallPrefersTheStoresPackageNameAndTheManifest) {
    tools.add("aapt",
              "echo \"package: name='com.manifest.name' versionCode='3'\"\n"
              "echo \"application-label:'Manifest Label'\"\n");
    auto engine = make(Role::Engine);
    EXPECT_EQ(install(*engine, "apkPath", package("x.apk"), "com.store.name"), "com.store.name");
    const auto app = registry.find("com.store.name");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->manifestSource, "aapt");
    EXPECT_EQ(app->appName, "Manifest Label");
    EXPECT_EQ(app->versionCode, "3");
}

TEST_F(EngineBehaviourTest, InstallRefusesBadRequests) {
    struct Case {
        Role role;
        Info info;
        int64_t code;
        bool resultEvent;  // engineInstallApp with the error follows, when the package is known
    };
    const Case cases[] = {
        {Role::Engine, {{"packageName", "p.q"}}, kEngineErrorBadRequest, true},
        {Role::Engine, {{"apkPath", "/nowhere/p.apk"}}, kEngineErrorFileMissing, false},
        {Role::Engine,
         {{"apkPath", root.path().string()}, {"packageName", "p.q"}},
         kEngineErrorFileMissing,
         true},
        // The Windows engine reads "filePath", not "apkPath".
        {Role::Wine, {{"apkPath", package("setup.exe").string()}}, kEngineErrorBadRequest, false},
    };
    for (const Case& c : cases) {
        auto engine = make(c.role);
        ActionOutcome out = engine->installApp(request("installApp", c.info));
        ASSERT_TRUE(out.response);
        EXPECT_EQ(out.response->error_code, c.code);
        EXPECT_FALSE(infoValue(*out.response, "error").empty());
        ASSERT_EQ(out.messages.size(), c.resultEvent ? 1u : 0u);
        if (c.resultEvent) {
            EXPECT_EQ(out.messages[0].error_code, c.code);
        }
    }
    EXPECT_TRUE(registry.apps().empty());
}

TEST_F(EngineBehaviourTest, StatusAndUninstallFollowTheRecord) {
    struct Case {
        Role role;
        std::string pathKey;
        std::string file;
        std::string statusKey;
        std::string installedValue;
        std::string absentValue;
    };
    const Case cases[] = {
        {Role::Engine, "apkPath", "com.a.apk", "status", "0", "1"},
        {Role::Wine, "filePath", "Game Setup.exe", "installed", "1", "0"},
    };
    for (const Case& c : cases) {
        auto engine = make(c.role);
        const std::string pkg = install(*engine, c.pathKey, package(c.file));
        auto status = [&] {
            ActionOutcome out =
                engine->getAppInstallStatus(request("getAppInstallStatus", {{"packageName", pkg}}));
            return out.response ? infoValue(*out.response, c.statusKey) : "no answer";
        };
        EXPECT_EQ(status(), c.installedValue);
        ActionOutcome removed = engine->uninstallApp(request("uninstallApp", {{"pkgName", pkg}}));
        ASSERT_TRUE(removed.response);
        EXPECT_EQ(removed.response->error_code, 0);
        ASSERT_EQ(removed.messages.size(), 1u);
        EXPECT_EQ(removed.messages[0].action, "engineUninstallApp");
        EXPECT_EQ(status(), c.absentValue);
        ActionOutcome again = engine->uninstallApp(request("uninstallApp", {{"pkgName", pkg}}));
        EXPECT_EQ(again.response->error_code, kEngineErrorNotInstalled);
        EXPECT_TRUE(again.messages.empty());
    }
    EXPECT_EQ(install(*make(Role::Wine), "filePath", package("Tool.exe")),
              "com.velmora.macexe.Tool");
}

TEST_F(EngineBehaviourTest, StartAppOfAnUnknownAppSaysNotInstalled) {
    for (Role role : {Role::Engine, Role::Wine}) {
        ActionOutcome out = make(role)->startApp(
            request("startApp", {{"appName", "not.installed"}}, "not.installed"));
        ASSERT_TRUE(out.response);
        EXPECT_EQ(out.response->error_code, kEngineErrorNotInstalled);
    }
}

TEST_F(EngineBehaviourTest, AndroidStartAppIsAccepted) {
    auto engine = make(Role::Engine);
    const std::string pkg = install(*engine, "apkPath", package("com.b.apk"));
    ActionOutcome out = engine->startApp(request("startApp", {{"appName", pkg}}, pkg));
    ASSERT_TRUE(out.response);
    EXPECT_EQ(out.response->error_code, 0);
    EXPECT_EQ(infoValue(*out.response, "state"), "0");
}

TEST_F(EngineBehaviourTest, WineStartAppNeedsWine) {
    auto engine = make(Role::Wine);
    const std::string pkg = install(*engine, "filePath", package("game.exe"));
    ActionOutcome out = engine->startApp(request("startApp", {{"appName", pkg}}, pkg));
    ASSERT_TRUE(out.response);
    EXPECT_EQ(out.response->error_code, kEngineErrorToolMissing);
    EXPECT_NE(infoValue(*out.response, "error").find("wine"), std::string::npos);
    EXPECT_TRUE(out.messages.empty());
}

TEST_F(EngineBehaviourTest, WineStartAppRunsTheProgramUnderWine) {
    const std::filesystem::path args = root.path() / "wine-args";
    tools.add("wine", "echo \"$@\" > '" + args.string() + ".tmp'\n/bin/mv '" + args.string() +
                          ".tmp' '" + args.string() + "'\nexec /bin/sleep 300\n");
    auto engine = make(Role::Wine);
    const std::filesystem::path program = package("game.exe");
    const std::string pkg = install(*engine, "filePath", program);
    ActionOutcome out = engine->startApp(request("startApp", {{"appName", pkg}}, pkg));
    ASSERT_TRUE(out.response);
    EXPECT_EQ(out.response->error_code, 0);
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].action, "appIsDisplayed");
    EXPECT_EQ(out.messages[0].to, pkg);
    for (int i = 0; i < 2000 && !std::filesystem::exists(args); ++i) ::usleep(10000);
    EXPECT_EQ(testing::readText(args), program.string() + "\n");
    engine->close(request("close", {{"appName", pkg}}, pkg));
    EXPECT_FALSE(runner.stop(pkg));  // already stopped by close
}

TEST_F(EngineBehaviourTest, FetchInstalledAppsListsTheRecord) {
    auto engine = make(Role::Engine);
    install(*engine, "apkPath", package("com.c.apk"));
    ActionOutcome out = engine->fetchInstalledApps(request("fetchInstalledApps", {}));
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].action, "fetchInstalledAppsCallBack");
    EXPECT_EQ(infoValue(out.messages[0], "retCode"), "0");
    const nlohmann::json list = nlohmann::json::parse(infoValue(out.messages[0], "appList"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["pkgName"], "com.c");
}

TEST_F(EngineBehaviourTest, ADamagedRecordIsNeverReportedAsEmpty) {
    std::filesystem::create_directories(dataDir);
    std::ofstream(dataDir / "installs.json") << "{damaged";
    auto engine = make(Role::Engine);
    ActionOutcome list = engine->fetchInstalledApps(request("fetchInstalledApps", {}));
    ASSERT_EQ(list.messages.size(), 1u);
    EXPECT_EQ(infoValue(list.messages[0], "retCode"), "1");
    EXPECT_EQ(infoValue(list.messages[0], "appList"), "");
    ActionOutcome status =
        engine->getAppInstallStatus(request("getAppInstallStatus", {{"packageName", "a.b"}}));
    EXPECT_EQ(status.response->error_code, kEngineErrorRecord);
    ActionOutcome install =
        engine->installApp(request("installApp", {{"apkPath", package("com.d.apk").string()}}));
    EXPECT_EQ(install.response->error_code, kEngineErrorRecord);
    EXPECT_EQ(testing::readText(dataDir / "installs.json"), "{damaged");
}

TEST_F(EngineBehaviourTest, DiskInfoPingAndQuit) {
    auto engine = make(Role::Engine);
    ActionOutcome disk = engine->getAndroidDiskInfo(request("getAndroidDiskInfo", {}));
    ASSERT_TRUE(disk.response);
    EXPECT_EQ(disk.response->error_code, 0);
    EXPECT_GT(std::stoull(infoValue(*disk.response, "totalSize")), 0u);
    EXPECT_FALSE(infoValue(*disk.response, "availableSize").empty());

    ActionOutcome pong = engine->servicePing(request("servicePing", {}, "service"));
    ASSERT_TRUE(pong.response);
    EXPECT_EQ(pong.response->action, "enginePong");

    ActionOutcome quit = engine->quitEngine(request("quitEngine", {{"need_protect", "0"}}));
    EXPECT_TRUE(quit.quit);
    ASSERT_EQ(quit.messages.size(), 1u);
    EXPECT_EQ(quit.messages[0].action, "engineIsQuitting");
    EXPECT_EQ(quit.messages[0].to, "boastcast");
    EXPECT_EQ(infoValue(quit.messages[0], "engine_type"), "engine");
}

TEST(EngineActions, EveryRequestAnswersAndRolesAreSplit) {
    // The Windows engine takes no disk query and no service ping; every action has a handler.
    for (const EngineAction& action : engineActions()) {
        EXPECT_NE(action.handle, nullptr) << action.name;
        EXPECT_TRUE(action.forEngine || action.forWine) << action.name;
        const bool androidOnly =
            action.name == "getAndroidDiskInfo" || action.name == "servicePing";
        EXPECT_EQ(action.forWine, !androidOnly) << action.name;
    }
}

}  // namespace
}  // namespace qan_engine
