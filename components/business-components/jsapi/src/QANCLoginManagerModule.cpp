#include "KestromJSAPI/QANCLoginManagerModule.h"

#include <algorithm>
#include <array>
#include <unistd.h>

#include "JSAPILog.h"
#include "KestromWindows/LogoutConfirmDialog.h"
#include "KestromWindows/QANLoginWindowController.h"
#include "QANMacLogin/QANMacLogin.h"
#include "qan/notify/distributed_notification_center.h"

namespace {

constexpr const char* kTag = "QANCLoginManagerModule-QANMacLogin";
constexpr const char* kMainPrefix = "main";
constexpr std::array<const char*, 6> kPassedOnEvents = {
    "login", "logout", "loginFail", "refreshToken", "checkLogin", "updateUserInfo"};

std::function<void()>& loginWindowPresenter() {
    static std::function<void()> presenter;
    return presenter;
}

bool isPassedOn(const std::string& eventName) {
    return std::any_of(kPassedOnEvents.begin(), kPassedOnEvents.end(),
                       [&](const char* name) { return eventName == name; });
}

}  // namespace

void JSLoginInfo::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    list.add("prefix", prefix);
    list.add("userInfo", userInfo);
}

QANPropertyKeyTable JSLoginInfo::qan_additionalCustomPropertyMapper() const {
    return {{"userInfo", {"userInfo"}}};
}

void QANCLoginManagerModule::declarePageMethods(
    QANJSAPIPageMethods<QANCLoginManagerModule>& methods) {
    methods.add("AddQanClientLoginListener", &QANCLoginManagerModule::addQanClientLoginListener)
        .add("ShowLogin", &QANCLoginManagerModule::showLogin)
        .add("Login", &QANCLoginManagerModule::login)
        .add("Logout", &QANCLoginManagerModule::logout)
        .add("ShowLogoutDialog", &QANCLoginManagerModule::showLogoutDialog)
        .add("GetUserInfoLegacy", &QANCLoginManagerModule::getUserInfoLegacy)
        .add("GetUserInfo", &QANCLoginManagerModule::getUserInfo)
        .add("IsEnable", &QANCLoginManagerModule::isEnable);
}

void QANCLoginManagerModule::setLoginWindowPresenter(std::function<void()> presenter) {
    loginWindowPresenter() = std::move(presenter);
}

QANCLoginManagerModule::~QANCLoginManagerModule() {
    loginToken_.reset();
    JSAPI_INFO(kTag, "dealloc");
}

nlohmann::json QANCLoginManagerModule::clientUserInfo() {
    return {{kMainPrefix, QANMacLogin::sharedInstance().getCurLoginInfoDict()}};
}

void QANCLoginManagerModule::addQanClientLoginListener(const nlohmann::json&,
                                                       const std::string& callbackId) {
    JSAPI_INFO(kTag, "jsapi call: AddQanClientLoginListener");
    addListener(kLoginEvent, callbackId);
    if (loginToken_.active()) return;
    loginToken_ = qan::notify::DistributedNotificationCenter::defaultCenter().addObserver(
        QAN_LOGIN_UPDATE_NOTIFICATION, [this](const qan::notify::DistributedNotification& note) {
            receiveLoginNotification(note.userInfo);
        });
}

void QANCLoginManagerModule::receiveLoginNotification(const std::string& userInfo) {
    const auto info = nlohmann::json::parse(userInfo, nullptr, false);
    const std::string eventName = info.is_object() ? info.value("eventName", "") : "";
    const std::string sender = info.is_object() ? info.value("processName", "") : "";
    JSAPI_INFO(kTag, "process[%d|%@] 接收通知:%@, process name: %@", static_cast<int>(::getpid()),
               program_invocation_short_name, userInfo.c_str(), sender.c_str());
    if (!isPassedOn(eventName)) {
        JSAPI_INFO(kTag, "do not callback eventName:%@", eventName.c_str());
        return;
    }
    const nlohmann::json data = {{"eventName", eventName}, {"userInfo", clientUserInfo()}};
    JSAPI_INFO(kTag, "send eventName:%@, eventData:%@", eventName.c_str(),
               nlohmann::json{{"eventName", eventName}}.dump().c_str());
    if (eventName == "login" || eventName == "loginFail") triggerBlock(kShowLoginBlock, data);
    triggerListener(kLoginEvent, data);
}

void QANCLoginManagerModule::showLogin(const nlohmann::json&, const std::string& callbackId) {
    addBlock(kShowLoginBlock, callbackId);
    if (const auto& presenter = loginWindowPresenter()) {
        presenter();
        return;
    }
    QANLoginWindowController::sharedController().showLoginWindow();
}

void QANCLoginManagerModule::login(const nlohmann::json& params, const std::string& callbackId) {
    const auto request = param<JSLoginInfo>(params, 0, callbackId);
    const std::string prefix = request ? request->prefix.value_or("") : "";
    if (prefix != kMainPrefix) {
        JSAPI_ERROR(kTag, "jsapi Login prefix unsupport:%@", prefix.c_str());
        return;
    }
    if (!request->userInfo || !request->userInfo->is_object() || request->userInfo->empty()) {
        JSAPI_ERROR(kTag, "jsapi Login empty");
        return;
    }
    JSAPI_INFO(kTag, "jsapi Login succ");
    QANMacLogin::sharedInstance().onLoginSuccWithLoginInfo(*request->userInfo);
    sendCallback(callbackId, clientUserInfo());
}

void QANCLoginManagerModule::logout(const nlohmann::json&, const std::string& callbackId) {
    JSAPI_INFO(kTag, "jsapi call: Logout");
    QANMacLogin::sharedInstance().logout("jsapi");
    const nlohmann::json info = clientUserInfo();
    JSAPI_INFO(kTag, "jsapi Logout return:%@", withoutTokens(info[kMainPrefix]).dump().c_str());
    sendCallback(callbackId, info);
}

void QANCLoginManagerModule::showLogoutDialog(const nlohmann::json&,
                                              const std::string& callbackId) {
    JSAPI_INFO(kTag, "jsapi call: ShowLogoutDialog");
    // Shown from a task of its own, after the page's call has returned.
    lifetime_.onMain([this, callbackId] {
        LogoutConfirmDialog::showDialog(lifetime_.onMain([this, callbackId](bool confirmed) {
            JSAPI_INFO(kTag, "jsapi ShowLogoutDialog confirmed:%d", confirmed ? 1 : 0);
            if (confirmed) QANMacLogin::sharedInstance().logout("jsapi_dialog");
            sendCallback(callbackId, {{"confirmed", confirmed}, {"userInfo", clientUserInfo()}});
        }));
    })();
}

void QANCLoginManagerModule::getUserInfoLegacy(const nlohmann::json&,
                                               const std::string& callbackId) {
    const nlohmann::json info = clientUserInfo();
    JSAPI_INFO(kTag, "jsapi call: GetUserInfoLegacy, return:%@",
               withoutTokens(info[kMainPrefix]).dump().c_str());
    sendCallback(callbackId, info);
}

void QANCLoginManagerModule::getUserInfo(const nlohmann::json&, const std::string& callbackId) {
    const nlohmann::json info = QANMacLogin::sharedInstance().getCurLoginInfoDict();
    JSAPI_INFO(kTag, "jsapi call: GetUserInfo, return:%@", withoutTokens(info).dump().c_str());
    sendCallback(callbackId, info);
}

void QANCLoginManagerModule::isEnable(const nlohmann::json&, const std::string& callbackId) {
    JSAPI_INFO(kTag, "jsapi call: IsEnable:%d", 1);
    sendCallback(callbackId, {{"enable", true}});
}
