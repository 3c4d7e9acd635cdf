#pragma once
// The login page, loaded ahead of time into one web view per process so that the login
// window opens with the page ready.
//
//   LoginWebViewCache::sharedManager().preloadWebView();          // while building the UI
//   QANWKWebView* page = LoginWebViewCache::sharedManager().getWebView();
//   LoginWebViewCache::sharedManager().recycleWebView();          // after a successful login
//
// GUI thread only. The cache owns its view until a window takes it as a child; destroying
// the view through the cache deletes it wherever it sits.

#include <cstdint>
#include <functional>
#include <string>

#include <QPointer>
#include <QUrl>

#include "KestromWindows/LoginPageSettings.h"
#include "KestromWebView/QANWKWebView.h"

class LoginWebViewCache {
  public:
    // What the cache asks of the rest of the program; empty members take the real answers.
    struct Environment {
        std::function<bool()> isLogin;                  // QANUserInfo::isLogin
        std::function<uint64_t()> jsonCmdEnvType;       // the HTTP client's environment type
        std::function<std::string()> bundleIdentifier;  // the running program's
        LoginPageSettings settings = LoginPageSettings::defaults();
    };

    static LoginWebViewCache& sharedManager();

    LoginWebViewCache();
    explicit LoginWebViewCache(Environment environment);
    ~LoginWebViewCache();
    LoginWebViewCache(const LoginWebViewCache&) = delete;
    LoginWebViewCache& operator=(const LoginWebViewCache&) = delete;

    QANWKWebView* loginWebView() const { return loginWebView_; }

    void preloadWebView();
    QANWKWebView* getWebView();
    QUrl defalutWebViewUrl() const;
    QANWKWebView* createNewWebView(const QUrl& url);
    void destroyWebView(QANWKWebView* webView);
    void cleanWebView(QANWKWebView* webView);
    void recycleWebView();

    bool isLogin() const;

  private:
    Environment environment_;
    QPointer<QANWKWebView> loginWebView_;
};
