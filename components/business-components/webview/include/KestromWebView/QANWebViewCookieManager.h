#pragma once
// Puts the device identifier and, while a user is logged in, the login tokens as cookies into
// the shared profile of the product web views, for every white-listed domain, and renews them
// whenever the login changes, so store pages see the same login as the program.
//
//   QANWebViewCookieManager::sharedManager().setAllCookies();      // once at launch
//
// Cookies: guid and sentu36 (the 36-character device identifier, "" when none) always; appid,
// openid, logintype, accesstoken, access_token_expire_time ("%.0f") and refreshtoken while
// logged in. Each has domain "." + the white-listed domain (an entry that starts with "." is
// used as it is), path "/", the secure flag and an expiry 365 days after the set was built.
// Values never appear in log lines. Login events (QAN_LOGIN_UPDATE_NOTIFICATION) "login",
// "logout", "refreshToken" and "updateUserInfo" delete every cookie and set the set again;
// other events leave the cookies alone. The engine applies cookie changes once the profile has
// had its first page (earlier ones wait for it); completions run on the GUI thread once the
// store has reported the change, or after five seconds when it has not. GUI thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QNetworkCookie>
#include <QObject>

#include "QANMacLogin/QANLoginInfo.h"
#include "qan/notify/observer_token.h"

class QWebEngineCookieStore;

class QANWebViewCookieManager : public QObject {
    Q_OBJECT

  public:
    using Completion = std::function<void()>;
    using CookiesCompletion = std::function<void(const std::vector<QNetworkCookie>& cookies)>;

    // Who the device and the user are; empty members take the SDK's answers.
    struct Identity {
        std::function<std::string()> sentu36;
        std::function<std::optional<QANLoginInfo>()> loginInfo;
    };

    static QANWebViewCookieManager& sharedManager();
    explicit QANWebViewCookieManager(Identity identity = {}, QObject* parent = nullptr);
    ~QANWebViewCookieManager() override;

    QWebEngineCookieStore* cookieStore() const;
    std::vector<QNetworkCookie> buildCookies() const;
    void writeCookies(const std::vector<QNetworkCookie>& cookies, Completion completion = {});
    void setAllCookies(Completion completion = {});
    void getAllCookies(CookiesCompletion completion);
    void deleteAllCookies(Completion completion = {});
    void resetAllCookies(Completion completion = {});
    // The program's HTTP client keeps no cookie jar of its own, so there is nothing to clear
    // besides the web profile; kept so a logout runs the same steps everywhere.
    void clearHTTPCookieStorageForWhiteListDomains();
    // `userInfo`: the notification's JSON object text with "eventName".
    void onLoginStateChanged(const std::string& userInfo);

  private:
    // Calls `completion` once `done` holds for the store's cookies, or after the bound.
    void whenStore(std::function<bool()> done, Completion completion);

    Identity identity_;
    std::vector<QNetworkCookie> known_;  // the store's cookies as its signals report them
    qan::notify::ObserverToken loginObserver_;
};
