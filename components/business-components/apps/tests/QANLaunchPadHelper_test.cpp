#include "KestromApps/QANLaunchPadHelper.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppsFixture.h"
#include "log_capture.h"
#include "qan/defaults/defaults.h"
#include "qan/testsupport/test_root.h"

namespace fs = std::filesystem;
using qan::defaults::Array;
using qan::defaults::Defaults;
using qan::defaults::Dictionary;
using qan::defaults::Value;

namespace {

Value entry(const std::string& id, const std::string& path) {
    return QANLaunchPadHelper::lp_dockEntryForAppPath(path, id);
}

Value systemLaunchpadWithoutId() {
    return Dictionary{
        {"tile-data", Dictionary{{"file-data", Dictionary{{"_CFURLString",
                                                           "file:///System/Applications/"
                                                           "Launchpad.app/"}}}}}};
}

std::vector<std::string> ids(const Array& apps) {
    std::vector<std::string> out;
    for (const Value& e : apps) {
        out.push_back(QANLaunchPadHelper::lp_bundleIdFromEntry(e).value_or(
            QANLaunchPadHelper::lp_entryIsSystemLaunchpad(e) ? "<system>" : "<none>"));
    }
    return out;
}

class LaunchPadTest : public ::testing::Test {
  protected:
    LaunchPadTest() {
        fs::path macos = root.path() / "Store.app/Contents/MacOS";
        launcher = apps_test::writeBundle(macos / "LaunchPad.app", "com.velmora.qanmac.launchpad",
                                          "2.0", "20")
                       .string();
        QANLaunchPadHelper::Environment env;
        env.workspace = workspace;
        env.executableDirectory = macos;
        env.publicStore = store.get();
        env.post = [this](const std::string& name, const std::string& info) {
            posts.push_back(name + " " + info);
            return true;
        };
        env.report = [this](const std::string& code, const nlohmann::json& params) {
            reports.push_back(code + " " + params.dump());
        };
        env.now = [this] { return clock; };
        env.sleep = [this](std::chrono::milliseconds d) { clock += d; };
        helper = std::make_unique<QANLaunchPadHelper>(env);
    }

    void setDock(const Value& apps) {
        Dictionary domain{{"persistent-apps", apps}, {"other-key", "kept"}};
        ASSERT_TRUE(Defaults::save("com.apple.dock", domain));
    }
    Dictionary dock() { return Defaults::load("com.apple.dock").value(); }
    Array dockApps() { return *dock()["persistent-apps"].get<Array>(); }

    qan::testsupport::TestRoot root;
    piplet::testing::LogCapture logs;
    std::unique_ptr<QANMacTessel> store = apps_test::privateStore(root.path());
    std::shared_ptr<apps_test::FakeWorkspace> workspace =
        std::make_shared<apps_test::FakeWorkspace>();
    std::string launcher;
    std::vector<std::string> posts;
    std::vector<std::string> reports;
    std::chrono::steady_clock::time_point clock;
    std::unique_ptr<QANLaunchPadHelper> helper;
};

TEST_F(LaunchPadTest, PinningInsertsAfterTheSystemLauncherAndNeverDuplicates) {
    struct Case {
        std::string label;
        Array before;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {"empty dock", {}, {"com.velmora.qanmac.launchpad"}},
        {"system launcher first",
         {entry("com.apple.launchpad.launcher", "/System/Applications/Launchpad.app")},
         {"com.apple.launchpad.launcher", "com.velmora.qanmac.launchpad"}},
        {"no system launcher",
         {entry("a", "/a.app"), entry("b", "/b.app")},
         {"a", "com.velmora.qanmac.launchpad", "b"}},
        {"system launcher found by its path",
         {entry("a", "/a.app"), systemLaunchpadWithoutId(), entry("b", "/b.app")},
         {"a", "<system>", "com.velmora.qanmac.launchpad", "b"}},
        {"already pinned elsewhere",
         {systemLaunchpadWithoutId(), entry("a", "/a.app"),
          entry("com.velmora.qanmac.launchpad", "/old/LaunchPad.app")},
         {"<system>", "com.velmora.qanmac.launchpad", "a"}},
    };
    for (const Case& c : cases) {
        setDock(c.before);
        EXPECT_TRUE(helper->pinLaunchPadToDock()) << c.label;
        EXPECT_EQ(ids(dockApps()), c.after) << c.label;
        EXPECT_EQ(dock()["other-key"], Value("kept")) << c.label;
    }
    EXPECT_TRUE(helper->isLaunchPadInDock());
    EXPECT_TRUE(logs.contains(2, "restartDock: no dock restart command configured"));
}

TEST_F(LaunchPadTest, TheEntryNamesTheBundleByItsFolderURL) {
    Value e = QANLaunchPadHelper::lp_dockEntryForAppPath("/Apps/My Tool.app", "");
    const Dictionary& tile = *e.get<Dictionary>()->at("tile-data").get<Dictionary>();
    const Dictionary& file = *tile.at("file-data").get<Dictionary>();
    EXPECT_EQ(file.at("_CFURLString"), Value("file:///Apps/My%20Tool.app/"));
    EXPECT_EQ(file.at("_CFURLStringType"), Value(15));
    EXPECT_EQ(tile.at("file-label"), Value("My Tool"));
    EXPECT_EQ(tile.at("file-type"), Value(41));
    EXPECT_EQ(tile.at("bundle-identifier"), Value(""));
    EXPECT_EQ(e.get<Dictionary>()->at("tile-type"), Value("file-tile"));
    EXPECT_FALSE(tile.count("book"));
    EXPECT_EQ(QANLaunchPadHelper::lp_appPathFromEntry(e), "/Apps/My Tool.app");

    Value fromBundle = QANLaunchPadHelper::lp_dockEntryForAppPath(launcher, "");
    EXPECT_EQ(QANLaunchPadHelper::lp_bundleIdFromEntry(fromBundle), "com.velmora.qanmac.launchpad");
}

TEST_F(LaunchPadTest, UnpinningRemovesEveryEntryAndIsANoOpWhenAbsent) {
    helper->setDockRestartCommand({"/bin/false"});
    setDock(Array{entry("x", "/x.app"), entry("a", "/a.app"), entry("x", "/x2.app")});
    EXPECT_TRUE(helper->unpinAppFromDockWithBundleId("x"));
    EXPECT_EQ(ids(dockApps()), std::vector<std::string>{"a"});
    EXPECT_TRUE(logs.contains(2, "unpin ok: bundleId=x removed=2"));
    EXPECT_TRUE(logs.contains(2, "restartDock: /bin/false done status=1"));

    logs.reset();
    EXPECT_TRUE(helper->unpinAppFromDockWithBundleId("x"));
    EXPECT_TRUE(logs.contains(2, "unpin: x not in dock, no-op"));
    EXPECT_FALSE(logs.contains(2, "restartDock"));
    EXPECT_FALSE(helper->unpinAppFromDockWithBundleId(""));
    EXPECT_FALSE(helper->isAppInDockWithBundleId(""));
}

TEST_F(LaunchPadTest, ADockRestartThatHangsIsKilledAfterItsTimeOut) {
    QANLaunchPadHelper::Environment env;
    env.workspace = workspace;
    env.publicStore = store.get();
    env.post = [](const std::string&, const std::string&) { return true; };
    env.report = [](const std::string&, const nlohmann::json&) {};
    env.dockRestartCommand = {"sleep", "30"};
    env.dockRestartTimeout = std::chrono::milliseconds(200);
    QANLaunchPadHelper hanging(env);
    setDock(Array{entry("x", "/x.app")});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(hanging.unpinAppFromDockWithBundleId("x"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(logs.contains(4, "restartDock: sleep 30 timed out, killed"));
}

TEST_F(LaunchPadTest, ADockValueThatIsNotAListIsNeverOverwritten) {
    setDock(Value("not a list"));
    EXPECT_FALSE(helper->pinAppToDockWithBundleId("a", "/a.app"));
    EXPECT_FALSE(helper->unpinAppFromDockWithBundleId("a"));
    EXPECT_EQ(dock()["persistent-apps"], Value("not a list"));
    EXPECT_FALSE(logs.contains(2, "restartDock"));
    EXPECT_FALSE(helper->pinAppToDockWithBundleId("", "/a.app"));
    EXPECT_TRUE(logs.contains(4, "pin failed: empty bundleId() or path(/a.app)"));

    const fs::path file = Defaults::fileFor("com.apple.dock");
    std::ofstream(file) << "<plist><dict><key>persistent-apps";
    EXPECT_FALSE(helper->pinAppToDockWithBundleId("a", "/a.app"));
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "<plist><dict><key>persistent-apps");
}

TEST_F(LaunchPadTest, VersionMismatchRestartsTheRunningLauncher) {
    struct Case {
        bool running;
        std::string version;
        std::string build;
        bool restarted;
    };
    const Case cases[] = {
        {false, "1.0", "1", false},
        {true, "2.0", "20", false},
        {true, "2.0", "19", true},
        {true, "", "", true},
    };
    for (const Case& c : cases) {
        workspace->calls.clear();
        workspace->running.clear();
        if (c.running) workspace->running.push_back({77, "com.velmora.qanmac.launchpad", launcher});
        store->setString(c.version, std::string("launchpad.runtime.version"));
        store->setString(c.build, std::string("launchpad.runtime.build"));
        helper->relaunchLaunchPadIfVersionMismatch();
        std::vector<std::string> expected;
        if (c.restarted) {
            expected = {"terminate 77",
                        "open " + launcher + " --lp-relaunch-after-install background"};
        }
        EXPECT_EQ(workspace->calls, expected) << c.version << "/" << c.build;
    }
    EXPECT_TRUE(logs.contains(2, "LaunchPad 未运行，跳过版本对比"));
    EXPECT_TRUE(logs.contains(2, "LaunchPad 版本一致 (v=2.0 b=20)，跳过重启"));
}

TEST_F(LaunchPadTest, InstancesThatDoNotEndWithinTwoSecondsAreForced) {
    workspace->running = {{1, "com.velmora.qanmac.launchpad", launcher},
                          {2, "com.velmora.qanmac.launchpad", launcher}};
    workspace->refusesToEnd = {2};
    EXPECT_TRUE(helper->terminateRunningLaunchPadAtURL(launcher));
    EXPECT_EQ(workspace->calls,
              (std::vector<std::string>{"terminate 1", "terminate 2", "force 2"}));
    EXPECT_FALSE(helper->terminateRunningLaunchPadAtURL(launcher));
}

TEST_F(LaunchPadTest, OpeningRecordsTheSourceAndPassesItToTheLauncher) {
    helper->openLaunchPad();
    EXPECT_EQ(store->getStringForKey(std::string("lp_last_open_source")), "qanMacAppOpen");
    EXPECT_EQ(workspace->calls, (std::vector<std::string>{"open " + launcher +
                                                          " LP_SOURCE=qanMacAppOpen activated"}));

    workspace->openError = "refused";
    helper->openLaunchPad();
    EXPECT_TRUE(logs.contains(4, "启动/唤起 LaunchPad 失败：refused"));

    QANLaunchPadHelper::Environment bare;
    bare.workspace = workspace;
    bare.executableDirectory = root.path() / "nowhere";
    bare.publicStore = store.get();
    QANLaunchPadHelper without(bare);
    EXPECT_FALSE(without.isLaunchPadAvailable());
    without.openLaunchPad();
    EXPECT_TRUE(logs.contains(4, "无法启动 LaunchPad.app：URL 不存在"));
    EXPECT_FALSE(without.pinLaunchPadToDock());
}

TEST_F(LaunchPadTest, PinSwitchesAreReportedAndAnnounced) {
    helper->reportLaunchPadPin(1, std::nullopt);
    helper->postLaunchPadPinIntent(true);
    helper->postLaunchPadPinChanged(false);
    EXPECT_EQ(reports, std::vector<std::string>{R"(launchpad_pin {"pin":1,"source_scene":""})"});
    EXPECT_EQ(posts, (std::vector<std::string>{
                         R"(com.velmora.qan.launchpad.pin.intent {"pinned":"1"})",
                         R"(com.velmora.qan.launchpad.pin.changed {"pinned":"0"})"}));
    std::string version;
    std::string build;
    QANLaunchPadHelper::readDiskVersion(&version, &build, launcher);
    EXPECT_EQ(version, "2.0");
    EXPECT_EQ(build, "20");
    EXPECT_EQ(
        QANLaunchPadHelper::launchPadAppURLForHostBundleURL((root.path() / "Store.app").string()),
        launcher);
    EXPECT_EQ(QANLaunchPadHelper::launchPadAppURLForHostBundleURL(std::nullopt), std::nullopt);
}

}  // namespace
