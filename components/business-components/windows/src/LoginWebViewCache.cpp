#include "KestromWindows/LoginWebViewCache.h"

#include <QPalette>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "KestromSysInfo/QANUserInfo.h"
#include "QANMacHttp/QANMacHttp.h"
#include "WidgetLifetime.h"
#include "WindowsLog.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/ui/colors.h"

namespace {

constexpr const char* kTag = "LoginWebViewCache";
constexpr const char* kClearStorageScript =
    "try { localStorage.clear(); sessionStorage.clear(); } catch (e) {}";

}  // namespace

LoginWebViewCache& LoginWebViewCache::sharedManager() {
    static LoginWebViewCache cache;
    return cache;
}

LoginWebViewCache::LoginWebViewCache() : LoginWebViewCache(Environment{}) {}

LoginWebViewCache::LoginWebViewCache(Environment environment)
    : environment_(std::move(environment)) {
    if (!environment_.isLogin) environment_.isLogin = [] { return QANUserInfo::isLogin(); };
    if (!environment_.jsonCmdEnvType) {
        environment_.jsonCmdEnvType = [] {
            return QANMacHttp::sharedInstance().getCurJsonCmdEnvType();
        };
    }
    if (!environment_.bundleIdentifier) {
        environment_.bundleIdentifier = [] {
            return qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
        };
    }
}

LoginWebViewCache::~LoginWebViewCache() {
    kestrom::windows::deleteWidgetWhileAppLives(loginWebView_.data());
}

bool LoginWebViewCache::isLogin() const { return environment_.isLogin(); }

void LoginWebViewCache::preloadWebView() {
    if (isLogin() || loginWebView_) return;
    createNewWebView(defalutWebViewUrl());
}

QANWKWebView* LoginWebViewCache::getWebView() {
    if (loginWebView_) return loginWebView_;
    return createNewWebView(defalutWebViewUrl());
}

QUrl LoginWebViewCache::defalutWebViewUrl() const {
    return environment_.settings.loginPageUrl(environment_.jsonCmdEnvType());
}

QANWKWebView* LoginWebViewCache::createNewWebView(const QUrl& url) {
    auto config = QANWKWebViewConfig::initWithProcess(
        LoginPageSettings::processNameForBundle(environment_.bundleIdentifier()),
        LoginPageSettings::kWindowId);
    QANWKWebView* view = QANWKWebView::create(config);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, qan::ui::systemColor(qan::ui::SystemColor::WindowBackground,
                                                            qan::ui::Appearance::Light));
    view->setPalette(palette);
    if (loginWebView_ && loginWebView_ != view) destroyWebView(loginWebView_);
    loginWebView_ = view;
    view->loadRequest(url, "preload");
    KESTROM_WINDOWS_INFO(kTag, "[LoginWebViewCache] 创建 WebView，URL: %@, windowId: %@",
                         url.toString().toUtf8().constData(), config.windowId.c_str());
    return view;
}

void LoginWebViewCache::destroyWebView(QANWKWebView* webView) {
    KESTROM_WINDOWS_WARN(kTag, "[destroyWebView] ");
    if (!webView) return;
    if (QWebEngineView* inner = webView->wkWebView()) {
        inner->stop();
        inner->page()->scripts().clear();
    }
    webView->hide();
    webView->setParent(nullptr);
    cleanWebView(webView);
    if (loginWebView_ == webView) loginWebView_ = nullptr;
    webView->deleteLater();
}

void LoginWebViewCache::cleanWebView(QANWKWebView* webView) {
    QWebEngineView* inner = webView ? webView->wkWebView() : nullptr;
    if (!inner) return;
    inner->stop();
    inner->page()->runJavaScript(QString::fromUtf8(kClearStorageScript));
    inner->setHtml(QString());
    inner->page()->profile()->cookieStore()->deleteAllCookies();
}

void LoginWebViewCache::recycleWebView() {
    if (!loginWebView_) return;
    destroyWebView(loginWebView_);
    loginWebView_ = nullptr;
}
