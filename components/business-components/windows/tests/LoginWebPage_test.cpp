// The login page in a real web view, served from loopback.

#include <cstdlib>
#include <string>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include "KestromWebView/QANWebViewDomainManager.h"
#include "KestromWindows/LoginWebViewCache.h"
#include "KestromWindows/QANLoginWindow.h"
#include "LoginPageServer.h"
#include "LoginTestEnvironment.h"
#include "qan/testsupport/test_root.h"
#include "qan/ui/testing/harness.h"

// Under AddressSanitizer, libQt6WebEngineCore reports sized-delete mismatches and leaves
// allocations of its own threads at exit; both checks are off for this binary only (the other
// window tests keep them).
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0:detect_leaks=0";
}

namespace {

// Web engine settings must be in place before the test binary's QApplication exists. The
// program's web profile lives in a private root for the whole binary.
const bool kWebEngineReady = [] {
    static qan::testsupport::TestRoot root;
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

constexpr int kPageLoadLimitMs = 60000;

// Runs `start` (which begins a load of `view`) and answers the title the page gave itself
// once that load has finished; empty when it never finishes. Loads only finish inside the
// event loop, so the spy is in place before anything can be missed.
template <class Start>
std::string titleAfterLoad(QANWKWebView* view, Start start) {
    QSignalSpy loads(view->wkWebView(), &QWebEngineView::loadFinished);
    start();
    if (!loads.wait(kPageLoadLimitMs)) return {};
    return view->wkWebView()->title().toStdString();
}

class LoginWebPage : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kWebEngineReady);
        ASSERT_TRUE(server_.isListening());
        auto environment = testCacheEnvironment(login_);
        environment.settings.releaseHost = server_.origin().toStdString();
        // The login page comes from loopback; product web views load white-listed hosts only.
        QANWebViewDomainManager::setWhiteListProvider(
            [] { return std::vector<std::string>{"127.0.0.1"}; });
        cache_ = std::make_unique<LoginWebViewCache>(environment);
    }
    void TearDown() override {
        cache_.reset();
        // Every product web view shares the program's profile: no cookie outlives its test.
        QANWKWebView::clearAllCookies();
        QANWebViewDomainManager::setWhiteListProvider({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    LoginPageServer server_;
    LoginState login_;
    std::unique_ptr<LoginWebViewCache> cache_;
};

TEST_F(LoginWebPage, ReloadKeepsTheSessionButARecycledPageStartsClean) {
    QANWKWebView* page = cache_->getWebView();
    EXPECT_EQ(titleAfterLoad(page, [] {}), "storage=1;cookie=");

    EXPECT_EQ(titleAfterLoad(page, [page] { page->reloadWithSource("preload"); }),
              "storage=2;cookie=visits=1");
    EXPECT_EQ(page->lastSource(), "preload");

    cache_->recycleWebView();
    QANWKWebView* fresh = cache_->getWebView();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(titleAfterLoad(fresh, [] {}), "storage=1;cookie=");
}

TEST_F(LoginWebPage, CleaningBlanksThePageAndDropsItsCookiesAndStorage) {
    QANWKWebView* page = cache_->getWebView();
    ASSERT_EQ(titleAfterLoad(page, [] {}), "storage=1;cookie=");
    titleAfterLoad(page, [&] { cache_->cleanWebView(page); });
    EXPECT_TRUE(page->wkWebView()->url().host().isEmpty())
        << page->wkWebView()->url().toString().toStdString();
    // Loading the page again finds neither the cookie nor the local storage of the first visit.
    EXPECT_EQ(
        titleAfterLoad(page, [&] { page->loadRequest(cache_->defalutWebViewUrl(), "preload"); }),
        "storage=1;cookie=");
}

TEST_F(LoginWebPage, TheWindowOpensWithThePreloadedPage) {
    cache_->preloadWebView();
    QANWKWebView* page = cache_->loginWebView();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(titleAfterLoad(page, [] {}), "storage=1;cookie=");

    QANLoginWindow window(*cache_);
    window.windowWillShow();
    window.show();
    EXPECT_EQ(window.webView(), page);
    EXPECT_TRUE(page->wkWebView()->isVisible());
    EXPECT_EQ(page->wkWebView()->title().toStdString(), "storage=1;cookie=");
    window.close();
    window.windowDidClose();
    EXPECT_EQ(cache_->loginWebView(), page);  // still logged out: the page stays cached
}

TEST_F(LoginWebPage, ReloadAfterAFailedPreloadLoadsThePage) {
    server_.close();
    QANWKWebView* page = cache_->getWebView();
    QSignalSpy loads(page->wkWebView(), &QWebEngineView::loadFinished);
    ASSERT_TRUE(loads.wait(kPageLoadLimitMs));
    EXPECT_FALSE(loads.front().front().toBool());

    ASSERT_TRUE(server_.listen());
    EXPECT_EQ(titleAfterLoad(page, [page] { page->reloadWithSource("preload"); }),
              "storage=1;cookie=");
}

}  // namespace
