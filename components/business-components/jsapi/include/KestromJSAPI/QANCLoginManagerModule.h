#pragma once
// Page module "cloginManager": the client's login for pages: read it, hand over a login the
// page completed, log out (directly or after asking), open the login window, follow changes.
//
//   page: {"name":"cloginManager.AddQanClientLoginListener","callbackId":"l"}
//   // any process's login or logout reaches "l" as
//   //   {"eventName":"login","userInfo":{"main":{...the login record...}}}
//   page: {"name":"cloginManager.Login","params":["{\"prefix\":\"main\",\"userInfo\":{...}}"],
//          "callbackId":"in"}
//
// Changes come from the login service's distributed notification
// "com.velmora.qanmac.login.update"; "login", "logout", "loginFail", "refreshToken",
// "checkLogin" and "updateUserInfo" reach pages, the service's other events do not. A
// ShowLogin call is answered by the next "login" or "loginFail" event (only for a page that
// listens). GUI thread only.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "KestromBase/QANBaseModel.h"
#include "KestromJSAPI/internal/ModuleLifetime.h"
#include "KestromWebView/QANJSAPIModule.h"
#include "qan/notify/observer_token.h"

// The parameter of Login, as JSON text.
struct JSLoginInfo : QANBaseModel {
    std::optional<std::string> prefix;       // only "main" is known
    std::optional<nlohmann::json> userInfo;  // "userInfo": the record the page's login made

  protected:
    void declareProperties(QANPropertyList& list) override;
    QANPropertyKeyTable qan_additionalCustomPropertyMapper() const override;
};

class QANCLoginManagerModule : public QANJSAPIModule {
  public:
    static constexpr const char* kLoginEvent = "cloginEvent";
    static constexpr const char* kShowLoginBlock = "showLoginBlock";

    static std::string moduleName() { return "cloginManager"; }
    static void declarePageMethods(QANJSAPIPageMethods<QANCLoginManagerModule>& methods);

    // How ShowLogin shows the login window: the process's login window controller unless
    // replaced (an empty function restores it).
    static void setLoginWindowPresenter(std::function<void()> presenter);

    ~QANCLoginManagerModule() override;

    // {"main": the current login record}.
    static nlohmann::json clientUserInfo();

  private:
    void addQanClientLoginListener(const nlohmann::json& params, const std::string& callbackId);
    void showLogin(const nlohmann::json& params, const std::string& callbackId);
    void login(const nlohmann::json& params, const std::string& callbackId);
    void logout(const nlohmann::json& params, const std::string& callbackId);
    void showLogoutDialog(const nlohmann::json& params, const std::string& callbackId);
    void getUserInfoLegacy(const nlohmann::json& params, const std::string& callbackId);
    void getUserInfo(const nlohmann::json& params, const std::string& callbackId);
    void isEnable(const nlohmann::json& params, const std::string& callbackId);

    void receiveLoginNotification(const std::string& userInfo);

    qan::notify::ObserverToken loginToken_;
    kestrom::jsapi::ModuleLifetime lifetime_;
};
