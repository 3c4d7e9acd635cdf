// The small parts around the web view: configuration and registry, the domain white list,
// cookies, the service-worker fallback and the settings taken from backend.json.

#include <fstream>

#include <QTimer>
#include <gtest/gtest.h>

#include "BackendSettings/BackendSettings.h"
#include "KestromWebView/QANSWCacheManager.h"
#include "KestromWebView/QANWKWebView.h"
#include "KestromWebView/QANWebViewCookieManager.h"
#include "KestromWebView/QANWebViewDomainManager.h"
#include "KestromWebView/QANWebViewManager.h"
#include "KestromWebView/QANWebViewSettings.h"
#include "WebTestSupport.h"

namespace {

class WebViewParts : public testing::Test {
  protected:
    void TearDown() override {
        QANWKWebViewConfig::setGlobalRequestHeadersBlock({});
        resetWebSettings();
    }
};

TEST_F(WebViewParts, ConfigurationsGetTheirWindowIdAndHeaders) {
    const auto a = QANWKWebViewConfig::initWithProcess("appstore", "");
    const auto b = QANWKWebViewConfig::initWithProcess("appstore", "");
    EXPECT_EQ(a.windowId.size(), 36u);
    EXPECT_NE(a.windowId, b.windowId);
    EXPECT_EQ(QString::fromStdString(a.windowId).toUpper().toStdString(), a.windowId);

    auto config = QANWKWebViewConfig::initWithProcess("appstore", "main_window");
    EXPECT_TRUE(config.requestHeaders().empty());
    QANWKWebViewConfig::setGlobalRequestHeadersBlock([](const std::string& windowId) {
        return QANHeaderMap{{"QAN-Client-Info", windowId}};
    });
    EXPECT_EQ(config.requestHeaders().at("QAN-Client-Info"), "main_window");
    config.requestHeadersBlock = [] { return QANHeaderMap{{"X", "own"}}; };
    EXPECT_EQ(config.requestHeaders(), (QANHeaderMap{{"X", "own"}}));
}

TEST_F(WebViewParts, TheRegistryFindsTheLaterViewAndAViewGoingAwayLeavesItAlone) {
    auto& manager = QANWebViewManager::sharedManager();
    auto first = makeView("same-id");
    auto second = makeView("same-id");
    EXPECT_EQ(manager.webViewForWindowId("same-id"), second.get());
    first.reset();  // the earlier view no longer unregisters the later one
    EXPECT_EQ(manager.webViewForWindowId("same-id"), second.get());
    second.reset();
    EXPECT_EQ(manager.webViewForWindowId("same-id"), nullptr);
    EXPECT_EQ(manager.webViewForWindowId(""), nullptr);
}

TEST_F(WebViewParts, HostsMatchWhiteListedDomainsAndTheirSubDomains) {
    std::vector<std::string> list = {"velmora.com", "", "Other.ORG"};
    QANWebViewDomainManager::setWhiteListProvider([&] { return list; });
    struct Case {
        const char* host;
        bool expected;
    };
    for (const Case& c : std::vector<Case>{{"velmora.com", true},
                                           {"m.velmora.com", true},
                                           {"WWW.Velmora.com", true},
                                           {"evilvelmora.com", false},
                                           {"velmora.com.evil.net", false},
                                           {"other.org", true},
                                           {"", false}})
        EXPECT_EQ(QANWebViewDomainManager::isHostInWhiteList(c.host), c.expected) << c.host;
    // A changed remote list empties the cache.
    list = {"evilvelmora.com"};
    EXPECT_FALSE(QANWebViewDomainManager::isHostInWhiteList("m.velmora.com"));
    EXPECT_TRUE(QANWebViewDomainManager::isHostInWhiteList("evilvelmora.com"));

    list = {"velmora.com"};
    EXPECT_TRUE(QANWebViewDomainManager::isTrustedOrigin(QUrl("https://m.velmora.com")));
    EXPECT_FALSE(QANWebViewDomainManager::isTrustedOrigin(QUrl("http://m.velmora.com")));
    EXPECT_FALSE(QANWebViewDomainManager::isTrustedOrigin(QUrl("file:///x")));
}

TEST_F(WebViewParts, SettingsComeFromBackendJson) {
    corvex::backend::BackendSettings backend;
    backend.scheme = "http";
    backend.host = "127.0.0.1:4000";
    backend.webDefaultDomain = "store.example";
    backend.webStoreHosts = "https://www.store.example,https://dev.store.example";
    backend.webPackagePublicKey = "key";
    const auto settings = QANWebViewSettings::fromBackend(backend, QANWebViewSettings::defaults());
    EXPECT_EQ(settings.defaultDomain, "store.example");
    EXPECT_EQ(settings.storeWebHosts,
              (std::vector<std::string>{"https://www.store.example", "https://dev.store.example"}));
    EXPECT_EQ(settings.packagePublicKey, "key");
    EXPECT_EQ(settings.loopbackHost, "127.0.0.1:4000");
    backend.scheme = "https";
    EXPECT_EQ(QANWebViewSettings::fromBackend(backend, {}).loopbackHost, "");

    QANWebViewSettings::install(settings);
    EXPECT_TRUE(QANWebViewDomainManager::isTrustedOrigin(QUrl("http://127.0.0.1:4000")));
    EXPECT_FALSE(QANWebViewDomainManager::isTrustedOrigin(QUrl("http://127.0.0.1:4001")));
    EXPECT_TRUE(
        QANSWCacheManager::shouldUseWebOfflineCacheForURL(QUrl("https://dev.store.example/mine")));
    EXPECT_FALSE(QANSWCacheManager::shouldUseWebOfflineCacheForURL(
        QUrl("https://dev.store.example/mine/x")));
}

class RecordingSWDelegate : public QANSWCacheManagerDelegate {
  public:
    void swCacheManagerNeedLoadOfflineFile(QANSWCacheManager*,
                                           const std::optional<std::string>& name) override {
        asked.push_back(name.value_or("<error page>"));
    }
    std::vector<std::string> asked;
};

TEST_F(WebViewParts, TheCacheFallbackPicksTheStaticPageOrTheErrorPage) {
    const auto folder = emptyOfflineFolder();
    std::ofstream(folder / "offlineMine.html") << "mine";
    RecordingSWDelegate delegate;
    QANSWCacheManager manager(&delegate);
    EXPECT_TRUE(manager.startCacheDetectionWithURL(QUrl("https://www.velmora.com/mine")));
    EXPECT_FALSE(manager.startCacheDetectionWithURL(QUrl("https://www.velmora.com/other")));
    EXPECT_FALSE(manager.startCacheDetectionWithURL(std::nullopt));
    manager.isLoading = true;  // a cached page is loading: straight to the error page
    EXPECT_FALSE(manager.startCacheDetectionWithURL(QUrl("https://www.velmora.com/mine")));
    EXPECT_FALSE(manager.isLoading);
    EXPECT_EQ(delegate.asked, (std::vector<std::string>{"offlineMine", "<error page>",
                                                        "<error page>", "<error page>"}));

    delegate.asked.clear();
    manager.isLoading = true;
    manager.timeoutInterval = 0.05;
    manager.startTimeoutTimer();
    spin(300);
    EXPECT_EQ(delegate.asked, (std::vector<std::string>{"<error page>"}));
    EXPECT_FALSE(manager.isLoading);

    delegate.asked.clear();
    manager.isLoading = true;
    manager.startTimeoutTimer();
    manager.resetLoadingState();  // the page reported ready in time
    spin(300);
    EXPECT_TRUE(delegate.asked.empty());
    std::filesystem::remove_all(folder);
}

TEST_F(WebViewParts, CookiesCarryTheDeviceAndTheLoginForEveryDomain) {
    QANWebViewDomainManager::setWhiteListProvider([] {
        return std::vector<std::string>{"velmora.com", ".other.org"};
    });
    std::optional<QANLoginInfo> login;
    QANWebViewCookieManager manager({[] { return std::string(); }, [&] { return login; }});
    auto cookies = manager.buildCookies();
    ASSERT_EQ(cookies.size(), 4u);
    for (const auto& cookie : cookies) {
        EXPECT_TRUE(cookie.name() == "guid" || cookie.name() == "sentu36");
        EXPECT_TRUE(cookie.value().isEmpty());
        EXPECT_TRUE(cookie.isSecure());
        EXPECT_EQ(cookie.path(), "/");
    }
    EXPECT_EQ(cookies[0].domain(), ".velmora.com");
    EXPECT_EQ(cookies[2].domain(), ".other.org");

    login = QANLoginInfo{};
    login->openId = "o";
    login->accessToken = "t";
    login->expireTime = 1700000000.4;
    cookies = manager.buildCookies();
    ASSERT_EQ(cookies.size(), 16u);
    EXPECT_EQ(cookies[6].name(), "access_token_expire_time");
    EXPECT_EQ(cookies[6].value(), "1700000000");

    // A login event writes them into the store; a failed login leaves the store alone.
    auto view = makeView("cookies");  // the store works once the profile has a page
    ASSERT_TRUE(loadAndWait(*view, QUrl("about:blank")));
    bool written = false;
    manager.onLoginStateChanged(R"({"eventName":"loginFailed"})");
    manager.onLoginStateChanged(R"({"eventName":"login"})");
    std::vector<QNetworkCookie> stored;
    for (int i = 0; i < 250 && stored.size() < 16; ++i) {
        spin(20);
        manager.getAllCookies([&](const std::vector<QNetworkCookie>& all) { stored = all; });
        spin(5);
    }
    EXPECT_EQ(stored.size(), 16u);
    manager.deleteAllCookies([&] { written = true; });
    for (int i = 0; i < 250 && !written; ++i) spin(20);
    EXPECT_TRUE(written);
}

}  // namespace
