#include "StorvaneApp/QANRoutes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "StorvaneApp/StoreAlerts.h"
#include "StorvaneApp/StoreShell.h"
#include "StorvaneEngine/EngineWindows.h"
#include "StorvaneSettings/QANSettingsWindow.h"

namespace {

using nlohmann::json;

// Records what the routes ask of the window side.
class RecordingShell : public PlaceholderShell {
  public:
    bool loadNavigationItem(const std::string& page, const json& extras) override {
        loads.push_back({page, extras});
        return loadSucceeds;
    }
    void handleTopBarWindowRoute(const std::string& module, const std::string& command,
                                 const json&) override {
        windows.push_back(module + "/" + command);
    }
    bool isLiteMode() const override { return lite; }

    struct Load {
        std::string page;
        json extras;
    };
    std::vector<Load> loads;
    std::vector<std::string> windows;
    bool loadSucceeds = true;
    bool lite = false;
};

class RoutesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QANRoutes::Environment routes;
        routes.shell = &shell;
        routes.openOwnURLs = [this](const std::vector<std::string>& urls) {
            own.insert(own.end(), urls.begin(), urls.end());
        };
        routes.openInBrowser = [this](const std::string& url) { browser.push_back(url); };
        routes.storePageHosts = [] {
            return std::vector<std::string>{"https://store.example.com/"};
        };
        routes.remoteSwitch = [this](const std::string& key, bool) { return switches[key]; };
        routes.nowMs = [] { return 1700000000123.5; };
        routes.cleanFeatures = [this] { return features; };
        QANRoutes::setEnvironment(routes);
        QANRoutes::routes().removeAllRoutes();
        QANRoutes::registerRoutes();
        StoreAlerts::shared().setPresenter([this](const StoreAlerts::Request& request) {
            questions.push_back(request.informativeText);
            return answer;
        });
        QANDomainProbeBridge::sharedInstance().reset();
    }
    void TearDown() override {
        QANRoutes::routes().removeAllRoutes();
        QANRoutes::resetEnvironment();
        StoreAlerts::shared().setPresenter(nullptr);
        QANDomainProbeBridge::sharedInstance().reset();
        QANSettingsRuntime::setDelegate(nullptr);
    }

    bool route(const std::string& url, RouteOrigin origin = RouteOrigin::OtherProcess) {
        return QANRoutes::routeURL(url, origin);
    }

    storvane::testing::StoreTestEnvironment env;
    RecordingShell shell;
    std::vector<std::string> own;
    std::vector<std::string> browser;
    std::vector<std::string> questions;
    std::map<std::string, bool> switches;
    QANCleanFeatures features;
    int answer = 0;
};

TEST_F(RoutesTest, RegistersTheWholeTable) {
    EXPECT_EQ(QANRoutes::routes().patterns().size(), 35u);
    EXPECT_TRUE(QANRoutes::canRouteURL("qan://CLEANTOOL/show"));
    EXPECT_TRUE(QANRoutes::canRouteURL("qan://main/show/"));
    EXPECT_FALSE(QANRoutes::canRouteURL("qan://main/show/extra"));
    EXPECT_FALSE(QANRoutes::canRouteURL("qan://main"));
    EXPECT_FALSE(QANRoutes::canRouteURL("pavlow://main/show"));
    EXPECT_FALSE(route("qan://nowhere/show"));
}

TEST_F(RoutesTest, PageRoutesLoadDecodedExtras) {
    EXPECT_TRUE(route("qan://main/rank?source=topbar&t0=1700000000123.9"));
    ASSERT_EQ(shell.loads.size(), 1u);
    EXPECT_EQ(shell.loads[0].page, "rank");
    EXPECT_EQ(shell.loads[0].extras["t0"], 1700000000123) << "t0 is kept as a 64-bit integer";
    EXPECT_EQ(shell.loads[0].extras["source"], "topbar");

    EXPECT_TRUE(route("qan://main/searchResult?q=C%2B%2B+games&q=x"));
    EXPECT_EQ(shell.loads.back().extras["q"], json::array({"C++ games", "x"}))
        << "%2B is a plus sign, a plain plus a space, repeated names an array";

    shell.loadSucceeds = false;
    EXPECT_FALSE(route("qan://main/detail?package_name=com.a&reason=app_is_not_installed"));
    EXPECT_TRUE(env.logs.contains(4, "item is nil"));
    EXPECT_FALSE(env.logs.contains(2, "[reinstallApk]")) << "no reinstall without the page";
    shell.loadSucceeds = true;
    EXPECT_TRUE(route("qan://main/detail?package_name=com.a&reason=app_is_not_installed"));
    EXPECT_TRUE(env.logs.contains(2, "[reinstallApk]"));
}

TEST_F(RoutesTest, OriginRules) {
    struct Case {
        const char* url;
        RouteOrigin origin;
        bool routed;
        const char* expectLog;  // a line that must appear, or ""
    };
    switches["allow_vopar_install"] = false;
    const Case offCases[] = {
        {"qan://install/uninstall?package_name=com.a", RouteOrigin::ThisProcess, false, ""},
        {"qan://localInstall/localInstall?file_path=%2Fx.apk", RouteOrigin::ThisProcess, false, ""},
    };
    for (const Case& c : offCases) EXPECT_EQ(route(c.url, c.origin), c.routed) << c.url;
    EXPECT_TRUE(questions.empty()) << "the switch is checked before anyone is asked";

    switches["allow_vopar_install"] = true;
    EXPECT_TRUE(route("qan://install/uninstall?package_name=com.a", RouteOrigin::ThisProcess));
    EXPECT_TRUE(questions.empty()) << "the store's own uninstall is not questioned";
    answer = 1;  // the user cancels
    EXPECT_FALSE(route("qan://install/uninstall?package_name=com.a"));
    EXPECT_FALSE(route("qan://localInstall/localInstall?file_path=%2Fx.apk"));
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_NE(questions[0].find("com.a"), std::string::npos);
    EXPECT_NE(questions[1].find("/x.apk"), std::string::npos);
    answer = 0;
    EXPECT_TRUE(route("qan://install/uninstall?package_name=com.a"));

    // Another program's install cannot be silent; the store's own can.
    EXPECT_TRUE(route("qan://install/store?package_name=com.b&silent=1"));
    EXPECT_TRUE(env.logs.contains(3, "外部调用不允许静默安装"));
    env.logs.reset();
    EXPECT_TRUE(route("qan://install/store?package_name=com.b&silent=1", RouteOrigin::ThisProcess));
    EXPECT_FALSE(env.logs.contains(3, "外部调用不允许静默安装"));
    EXPECT_TRUE(env.logs.contains(2, "\"silent\":\"1\""));
}

TEST_F(RoutesTest, ActivityPagesOfOtherProgramsOutsideTheStoreOpenInTheBrowser) {
    const std::string outside = "https://evil.example.org/a?b=1";
    const std::string inside = "https://STORE.example.com/event";
    EXPECT_TRUE(route("qan://main/activity?url=" + percentEncodedQueryComponent(outside)));
    EXPECT_EQ(browser, std::vector<std::string>{outside});
    EXPECT_TRUE(shell.loads.empty());

    EXPECT_TRUE(route("qan://main/activity?url=" + percentEncodedQueryComponent(inside)));
    EXPECT_TRUE(route("qan://main/activity?url=%2Fbuiltin-page"));
    EXPECT_TRUE(route("qan://main/activity?url=" + percentEncodedQueryComponent(outside),
                      RouteOrigin::ThisProcess));
    EXPECT_EQ(shell.loads.size(), 3u)
        << "store hosts, built-in pages and the store's own URLs load";
    EXPECT_FALSE(
        route("qan://main/activity?url=" + percentEncodedQueryComponent("file:///etc/passwd")))
        << "only web pages go to the browser";
    EXPECT_EQ(browser.size(), 1u);
}

TEST_F(RoutesTest, BuildersMarkTheirOwnRoutes) {
    QANRoutes::routeURLWithModule("main", "detail", "topbar",
                                  json{{"package_name", "C++ app"}, {"n", 3}});
    QANRoutes::routeURLWithModule("cleanTool", "show", std::nullopt,
                                  json{{"call_type", "4"}, {"call_subtype", "7"}});
    QANRoutes::routeURLWithModule("", "show");
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0],
              "qan://main/detail?internal_route=1&n=3&package_name=C%2B%2B%20app&source=topbar&"
              "t0=1700000000123.5");
    EXPECT_EQ(own[1], "qan://cleanTool/show?call_subtype=7&call_type=4&source=&t0=1700000000123.5")
        << "a declared call type is not marked internal";
    EXPECT_TRUE(env.logs.contains(4, "urlWithModule 参数无效"));

    shell.lite = true;
    QANRoutes::routeToSearchResultWithQuery(std::nullopt, "searchBar");
    EXPECT_NE(own.back().find("via=officeDemo"), std::string::npos);
    EXPECT_NE(own.back().find("q=&"), std::string::npos);
}

TEST_F(RoutesTest, SilentBatches) {
    const struct {
        std::vector<std::string> urls;
        bool silent;
    } cases[] = {
        {{"qan://main/show?silent=TRUE"}, true},
        {{"qan://main/show?silent=1"}, true},
        {{"qan://main/show?silent=YES"}, false},
        {{"https://x/?silent=1"}, false},
        {{"https://x/?silent=1", "qan://feedBack/show?silent=true"}, true},
        {{}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QANRoutes::checkSilentModeFromURLs(c.urls), c.silent)
            << (c.urls.empty() ? "(none)" : c.urls.back());
    }
}

TEST_F(RoutesTest, DecodingLeavesWhatItCannotDecode) {
    const json decoded = QANRoutes::decodeURLParameters(
        {{"a%20b", "x+y%2By"}, {"bad", "100%+"}, {"list", json::array({"1+1", 2})}, {"n", 5}});
    EXPECT_EQ(decoded["a b"], "x y+y");
    EXPECT_EQ(decoded["bad"], "100%+") << "undecodable: unchanged, plus signs included";
    EXPECT_EQ(decoded["list"], json::array({"1 1", 2}));
    EXPECT_EQ(decoded["n"], 5);
    EXPECT_EQ(QANRoutes::decodeURLParameters(json::object()), json::object());
}

TEST_F(RoutesTest, CleanToolTabs) {
    QANCleanFeatures on;
    QANCleanFeatures off{false, false, false, false, false};
    const struct {
        std::optional<std::string> tab;
        long whenOn;
        long whenOff;
    } cases[] = {
        {"junk", 1, 2},      {"bigfile", 2, 2},   {"duplicate", 5, 0},
        {"uninstall", 3, 3}, {"loginitem", 4, 0}, {"browserPrivacy", 6, 1},
        {"disk", 7, 0},      {"memory", 0, 0},    {std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QANRoutes::cleanToolTab(c.tab, on), c.whenOn) << c.tab.value_or("none");
        EXPECT_EQ(QANRoutes::cleanToolTab(c.tab, off), c.whenOff) << c.tab.value_or("none");
    }
    EXPECT_EQ(QANRoutes::cleanToolReportAction(1), "junk_clean");
    EXPECT_EQ(QANRoutes::cleanToolReportAction(6), "junk_clean");
    EXPECT_EQ(QANRoutes::cleanToolReportAction(7), "disk_analyse");
    EXPECT_EQ(QANRoutes::cleanToolEntrySource("lowDiskDialog"), 5);
    EXPECT_EQ(QANRoutes::cleanToolEntrySource("other"), 0);

    features.browserPrivacyClean = false;
    EXPECT_TRUE(route("qan://cleanTool/show?tab=browserPrivacy&source=menubar&silent=1"));
    EXPECT_TRUE(env.logs.contains(2, "→ target=1"));
}

TEST_F(RoutesTest, WindowsAndTickets) {
    EXPECT_TRUE(route("qan://messageBox/show"));
    EXPECT_TRUE(route("qan://feedBack/hide"));
    EXPECT_EQ(shell.windows, (std::vector<std::string>{"messageBox/show", "feedBack/hide"}));
    EXPECT_FALSE(route("qan://domainProbe/dispatch?ticket="));
    EXPECT_TRUE(route("qan://domainProbe/dispatch?ticket=T1&silent=1&internal_route=1"));
    EXPECT_EQ(QANDomainProbeBridge::sharedInstance().pendingTickets(),
              std::vector<std::string>{"T1"});
    EXPECT_TRUE(route("qan://settings/show?section=tools"));
    EXPECT_TRUE(env.logs.contains(2, "scrollToSectionWithMenuTitle:工具"));
}

TEST(FileRoutes, AcceptLocalPackagesByExtension) {
    storvane::testing::StoreTestEnvironment env;
    const struct {
        const char* url;
        bool handled;
    } cases[] = {
        {"file:///x/Game.APK", true}, {"file:///x/a.msi", true},  {"file:///x/a.wap", true},
        {"file:///x/a.zip", false},   {"file:///x.apk/a", false}, {"qan://x/a.apk", false},
        {"file:///x/apk", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QANFileRoutes::canHandleURL(c.url), c.handled) << c.url;
        EXPECT_EQ(QANFileRoutes::routeURL(c.url), c.handled) << c.url;
    }
    EXPECT_TRUE(env.logs.contains(2, "处理 APK 文件: /x/Game.APK"));
}

}  // namespace
