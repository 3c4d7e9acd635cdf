#include "KestromWindows/LoginWebViewCache.h"

#include <memory>
#include <string>

#include <QCoreApplication>
#include <QPointer>
#include <QUuid>
#include <gtest/gtest.h>

#include "FakeWebView.h"
#include "LoginTestEnvironment.h"
#include "qan/ui/testing/harness.h"

namespace {

void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(LoginPageSettings, TestHostOnlyForEnvironmentTypeOne) {
    LoginPageSettings settings{"https://release.example", "https://test.example"};
    struct Case {
        uint64_t envType;
        const char* url;
    } cases[] = {{0, "https://release.example/webview/login?viewVersion=v2"},
                 {1, "https://test.example/webview/login?viewVersion=v2"},
                 {2, "https://release.example/webview/login?viewVersion=v2"}};
    for (const auto& c : cases) {
        EXPECT_EQ(settings.loginPageUrl(c.envType), QUrl(QString::fromUtf8(c.url))) << c.envType;
    }
}

TEST(LoginPageSettings, ProcessNameFollowsTheBundleIdentifier) {
    struct Case {
        const char* bundle;
        const char* process;
    } cases[] = {{"com.velmora.qanmac", "appstore"},
                 {"com.velmora.qanmac.engine", "engine"},
                 {"com.velmora.qanmac.servalo", "service"},
                 {"com.velmora.qanmac.glimbra", "com.velmora.qanmac.app"},
                 {"", "com.velmora.qanmac.app"}};
    for (const auto& c : cases) {
        EXPECT_EQ(LoginPageSettings::processNameForBundle(c.bundle), c.process) << c.bundle;
    }
}

TEST(QANWKWebViewConfig, EmptyWindowIdBecomesAUuid) {
    auto named = QANWKWebViewConfig::initWithProcess("appstore", "login");
    EXPECT_EQ(named.processName, "appstore");
    EXPECT_EQ(named.windowId, "login");
    auto unnamed = QANWKWebViewConfig::initWithProcess("engine", "");
    EXPECT_FALSE(QUuid::fromString(QString::fromStdString(unnamed.windowId)).isNull());
}

TEST(LoginWebViewCache, PreloadMakesOnePageOnlyWhileLoggedOut) {
    struct Case {
        bool loggedIn;
        size_t pages;
    } cases[] = {{true, 0}, {false, 1}};
    for (const auto& c : cases) {
        FakeWebViewFactory factory;
        LoginState state{c.loggedIn};
        LoginWebViewCache cache(testCacheEnvironment(state));
        cache.preloadWebView();
        cache.preloadWebView();
        ASSERT_EQ(factory.made.size(), c.pages) << c.loggedIn;
        EXPECT_EQ(cache.loginWebView() != nullptr, c.pages == 1);
    }
}

TEST(LoginWebViewCache, NewPageLoadsTheLoginUrlAsPreload) {
    FakeWebViewFactory factory;
    LoginState state{false, 1, "com.velmora.qanmac.engine"};
    LoginWebViewCache cache(testCacheEnvironment(state));
    QANWKWebView* page = cache.getWebView();
    ASSERT_EQ(factory.made.size(), 1u);
    EXPECT_EQ(page, factory.made.front());
    EXPECT_EQ(page->config().processName, "engine");
    EXPECT_EQ(page->config().windowId, "login");
    ASSERT_EQ(factory.made.front()->loads.size(), 1u);
    EXPECT_EQ(factory.made.front()->loads.front().first,
              QUrl("https://test.example/webview/login?viewVersion=v2"));
    EXPECT_EQ(factory.made.front()->loads.front().second, "preload");
    EXPECT_EQ(cache.getWebView(), page);
}

TEST(LoginWebViewCache, RecycleDropsThePageAndTheNextOpeningMakesANewOne) {
    FakeWebViewFactory factory;
    LoginState state;
    LoginWebViewCache cache(testCacheEnvironment(state));
    QPointer<QANWKWebView> first = cache.getWebView();
    cache.recycleWebView();
    EXPECT_EQ(cache.loginWebView(), nullptr);
    runDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    QANWKWebView* second = cache.getWebView();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(factory.made.size(), 2u);
    cache.recycleWebView();  // again, and once more with nothing cached
    cache.recycleWebView();
    EXPECT_EQ(cache.loginWebView(), nullptr);
}

}  // namespace
