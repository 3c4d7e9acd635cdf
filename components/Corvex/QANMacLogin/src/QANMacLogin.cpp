#include "QANMacLogin/QANMacLogin.h"

#include <ctime>
#include <errno.h>
#include <future>
#include <unistd.h>

#include "LoginLog.h"
#include "QANMacLogin/LoginRecordCipher.h"
#include "QANMacLogin/testing/LoginReset.h"
#include "QANMacTessel/QANMacTessel.h"
#include "qan/dispatch/after.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/notify/distributed_notification_center.h"

namespace {

using nlohmann::json;

// The record text for a log line: its JSON without the token fields, never the raw text.
std::string loggable(const std::optional<std::string>& text) {
    if (!text) return "(unreadable)";
    if (text->empty()) return "";
    const json parsed = json::parse(*text, nullptr, false);
    if (!parsed.is_object()) return "(not a JSON object)";
    return withoutTokens(parsed).dump();
}

}  // namespace

QANMacLoginEnvironment QANMacLoginEnvironment::system() {
    QANMacLoginEnvironment env;
    env.now = [] { return static_cast<int64_t>(std::time(nullptr)); };
    env.schedule = [](int64_t delaySecs, std::function<void()> task) {
        // Lives until the process ends: a scheduled check may still be pending at exit.
        static auto* queue = new qan::dispatch::SerialQueue("com.velmora.qanmac.login");
        if (delaySecs <= 0) {
            queue->async(std::move(task));
        } else {
            qan::dispatch::after(std::chrono::seconds(delaySecs), *queue, std::move(task));
        }
    };
    env.keyStore = defaultLoginKeyStore();
    return env;
}

QANMacLogin& QANMacLogin::sharedInstance() {
    static auto* instance = new QANMacLogin(QANMacLoginEnvironment::system());
    return *instance;
}

QANMacLogin::QANMacLogin(QANMacLoginEnvironment environment) : env_(std::move(environment)) {}

QANMacTessel& QANMacLogin::store() {
    return env_.store != nullptr ? *env_.store : QANMacTessel::publicTessel();
}

QANMacLoginJsonCmdProxy QANMacLogin::proxy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return proxy_;
}

std::optional<LoginKey> QANMacLogin::key() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!key_ && env_.keyStore) {
        std::string error;
        key_ = env_.keyStore->loadOrCreateKey(&error);
        if (!key_)
            LOGIN_LOG(QANMacLogLevelError, "login record key unavailable: %s", error.c_str());
    }
    return key_;
}

void QANMacLogin::initQANMacLogin(QANMacLoginJsonCmdProxy proxy) {
    if (initFinished_.exchange(true)) return;
    LOGIN_LOG(QANMacLogLevelInfo, "initQANMacLogin start");
    {
        std::lock_guard<std::mutex> lock(mutex_);
        proxy_ = std::move(proxy);
    }
    env_.schedule(0, [this, cycle = checkCycle_.load()] {
        if (cycle == checkCycle_.load()) startPeriodCheckTask(0, true);
    });
}

void QANMacLogin::onLoginSuccWithLoginInfo(const std::optional<nlohmann::json>& loginInfo) {
    const bool isDictionary = loginInfo && loginInfo->is_object();
    LOGIN_LOG(
        QANMacLogLevelInfo, "onLoginSucc: %s",
        isDictionary
            ? withoutTokens(*loginInfo).dump(-1, ' ', false, json::error_handler_t::replace).c_str()
            : "(null)");
    if (!isDictionary) {
        LOGIN_LOG(QANMacLogLevelInfo, "onLoginSucc loginInfo empty");
        sendNotification("loginFail");
        return;
    }
    std::string text;
    try {
        text = loginInfo->dump();
    } catch (const json::exception& e) {
        LOGIN_LOG(QANMacLogLevelInfo, "onLoginSucc loginInfoStr error: %s", e.what());
        sendNotification("loginFail");
        return;
    }
    if (text.empty() || !saveLoginStr(text)) {
        LOGIN_LOG(QANMacLogLevelInfo, "onLoginSucc loginInfoStr error: %s",
                  text.empty() ? "empty text" : "the record could not be stored encrypted");
        sendNotification("loginFail");
        return;
    }
    updateLastRefrshTime(getCurSystemTimeBySec());
    updateUserNickHead();
    sendNotification("login");
}

QANLoginInfo QANMacLogin::getCurLoginInfo() {
    const auto text = readLoginStr();
    if (text && text->empty()) return getEmptyLoginInfo();
    const json parsed = text ? json::parse(*text, nullptr, false) : json(json::value_t::discarded);
    if (!parsed.is_object()) {
        LOGIN_LOG(QANMacLogLevelInfo, "getCurLoginInfo parse fail:%s",
                  text ? "not a JSON object" : "unreadable record");
        return getEmptyLoginInfo();
    }
    auto info = QANLoginInfo::fromJson(parsed);
    if (!info || !info->checkLoginInfo()) {
        logout("checkLoginInfo error");
        return getEmptyLoginInfo();
    }
    return *info;
}

QANLoginInfo QANMacLogin::getEmptyLoginInfo() { return QANLoginInfo{}; }

std::string QANMacLogin::getCurLoginInfoStr() { return getCurLoginInfo().toJson().dump(); }

nlohmann::json QANMacLogin::getCurLoginInfoDict() { return getCurLoginInfo().toJson(); }

void QANMacLogin::logout(const std::string& reason) {
    LOGIN_LOG(QANMacLogLevelInfo, "logout from: %s", reason.c_str());
    saveLoginStr("");
    updateLastRefrshTime(0);
    sendNotification("logout");
}

void QANMacLogin::onSvrAuthFailed(const std::string& url, const std::string& cmd,
                                  const std::string& scene, int32_t erroCode,
                                  const std::string& errMsg, bool popReLogin) {
    LOGIN_LOG(QANMacLogLevelInfo,
              "onSvrCheckFailed url: %s, cmd: %s, scene: %s, erroCode: %d, errMsg:%s, "
              "popReLogin: %d",
              url.c_str(), cmd.c_str(), scene.c_str(), erroCode, errMsg.c_str(), popReLogin);
}

bool QANMacLogin::saveLoginStr(const std::string& loginStr) {
    LOGIN_LOG(QANMacLogLevelInfo, "saveLoginStr: %s, \r\nold:%s", loggable(loginStr).c_str(),
              loggable(readLoginStr()).c_str());
    if (loginStr.empty()) return store().setString("", std::string(kSaveInfoKey));
    const auto recordKey = key();
    const auto sealed = recordKey ? login_record::encrypt(loginStr, *recordKey) : std::nullopt;
    if (!sealed) {
        LOGIN_LOG(QANMacLogLevelError, "saveLoginStr: the record cannot be encrypted; not stored");
        return false;
    }
    return store().setString(*sealed, std::string(kSaveInfoKey));
}

std::optional<std::string> QANMacLogin::readLoginStr() {
    const auto stored = store().getStringForKey(std::string(kSaveInfoKey));
    if (!stored || stored->empty()) return std::string();
    if (login_record::isLegacyPlain(*stored)) {
        // Written before records were encrypted: still the login, now stored sealed.
        const auto recordKey = key();
        const auto sealed = recordKey ? login_record::encrypt(*stored, *recordKey) : std::nullopt;
        if (sealed) store().setString(*sealed, std::string(kSaveInfoKey));
        return stored;
    }
    const auto recordKey = key();
    auto plain = recordKey ? login_record::decrypt(*stored, *recordKey) : std::nullopt;
    if (!plain) LOGIN_LOG(QANMacLogLevelError, "readLoginStr: the stored record cannot be read");
    return plain;
}

int64_t QANMacLogin::getLastRefreshTime() {
    return store().getInt64ForKey(std::string(kRefreshSuccTimeKey), 0);
}

void QANMacLogin::updateLastRefrshTime(int64_t time) {
    LOGIN_LOG(QANMacLogLevelInfo, "updateLastRefrshTime: %ld", static_cast<long>(time));
    store().setInt64(time, std::string(kRefreshSuccTimeKey));
}

int64_t QANMacLogin::getLastCheckTime() {
    return store().getInt64ForKey(std::string(kCheckSuccTimeKey), 0);
}

void QANMacLogin::updateLastCheckTime() {
    const int64_t now = getCurSystemTimeBySec();
    LOGIN_LOG(QANMacLogLevelInfo, "updateLastCheckTime: %ld", static_cast<long>(now));
    store().setInt64(now, std::string(kCheckSuccTimeKey));
}

int64_t QANMacLogin::getCurSystemTimeBySec() const { return env_.now(); }

void QANMacLogin::sendNotification(const std::string& eventName) {
    const json userInfo = {{"eventName", eventName},
                           {"processName", program_invocation_short_name},
                           {"pid", static_cast<int64_t>(::getpid())}};
    std::string error;
    if (!qan::notify::DistributedNotificationCenter::defaultCenter().post(
            QAN_LOGIN_UPDATE_NOTIFICATION, userInfo.dump(), &error)) {
        LOGIN_LOG(QANMacLogLevelError, "sendNotification %s failed: %s", eventName.c_str(),
                  error.c_str());
    }
}

void qanmac_login::testing::resetLogin() {
    QANMacLogin& login = QANMacLogin::sharedInstance();
    login.checkCycle_.fetch_add(1);
    std::promise<void> drained;
    login.env_.schedule(0, [&drained] { drained.set_value(); });
    drained.get_future().wait();
    std::lock_guard<std::mutex> lock(login.mutex_);
    login.proxy_ = nullptr;
    login.key_.reset();
    login.initFinished_ = false;
}
