#pragma once
// The user's login for every program of the product: kept (encrypted) in the public store,
// refreshed and checked with the backend every 60 seconds, announced to all processes.
//
//   QANMacLogin::sharedInstance().initQANMacLogin(
//       [](const std::string& cmd, const nlohmann::json& body, QANMacLoginJsonSuccess ok,
//          QANMacLoginJsonFailure fail) { jsonClient.send(cmd, body, ok, fail); });
//   QANMacLogin::sharedInstance().onLoginSuccWithLoginInfo(handedOver);
//   QANLoginInfo current = QANMacLogin::sharedInstance().getCurLoginInfo();
//
// Every change posts QAN_LOGIN_UPDATE_NOTIFICATION through the distributed notification
// centre with {"eventName", "processName", "pid"}. The public store and the logger facade
// must be set up before any call.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "QANMacLogin/LoginKeyStore.h"
#include "QANMacLogin/QANLoginInfo.h"
#include "qan/error/qan_error.h"

class QANMacTessel;
namespace qanmac_login::testing {
void resetLogin();
}

inline constexpr const char* QAN_LOGIN_UPDATE_NOTIFICATION = "com.velmora.qanmac.login.update";

// The response object, or std::nullopt when the backend sent none.
using QANMacLoginJsonSuccess = std::function<void(const std::optional<nlohmann::json>& response)>;
using QANMacLoginJsonFailure = std::function<void(const QANError& error)>;
using QANMacLoginJsonCmdProxy =
    std::function<void(const std::string& cmd, const nlohmann::json& body,
                       QANMacLoginJsonSuccess success, QANMacLoginJsonFailure failure)>;
// A default-made error means none.
using QANMacLoginCompletion =
    std::function<void(bool result, bool needLogout, const QANError& error)>;

// What the facade stands on; the shared instance uses the real ones.
struct QANMacLoginEnvironment {
    std::function<int64_t()> now;  // seconds since 1970
    // Runs the task after `delaySecs` seconds on a background queue.
    std::function<void(int64_t delaySecs, std::function<void()> task)> schedule;
    std::shared_ptr<LoginKeyStore> keyStore;
    // The public store; null means QANMacTessel::publicTessel().
    QANMacTessel* store = nullptr;

    static QANMacLoginEnvironment system();
};

class QANMacLogin {
  public:
    static constexpr const char* kErrorDomain = "QANMacLogin";
    static constexpr const char* kSaveInfoKey = "QANMacLogin_SaveInfo";
    static constexpr const char* kRefreshSuccTimeKey = "QANMacLogin_RefreshSuccTime";
    static constexpr const char* kCheckSuccTimeKey = "QANMacLogin_CheckSuccTime";
    static constexpr int64_t kCheckIntervalSecs = 60;

    static QANMacLogin& sharedInstance();

    explicit QANMacLogin(QANMacLoginEnvironment environment);
    QANMacLogin(const QANMacLogin&) = delete;
    QANMacLogin& operator=(const QANMacLogin&) = delete;

    // Effective once: keeps the proxy and starts the check cycle.
    void initQANMacLogin(QANMacLoginJsonCmdProxy proxy);
    bool isInitFinish() const { return initFinished_.load(); }

    void onLoginSuccWithLoginInfo(const std::optional<nlohmann::json>& loginInfo);
    QANLoginInfo getCurLoginInfo();
    static QANLoginInfo getEmptyLoginInfo();
    std::string getCurLoginInfoStr();
    nlohmann::json getCurLoginInfoDict();
    void logout(const std::string& reason);
    void refreshToken();
    void onSvrAuthFailed(const std::string& url, const std::string& cmd, const std::string& scene,
                         int32_t erroCode, const std::string& errMsg, bool popReLogin);

    void startPeriodCheckTask(int64_t delaySecs, bool isLaunch);
    void doCheckOnce(bool isLaunch);
    void checkOnceWithCompletion(const QANMacLoginCompletion& completion, bool isLaunch);
    void refreshAccessToken(const QANLoginInfo& info, const QANMacLoginCompletion& completion);
    void svrCheckLogin(const QANLoginInfo& info, const QANMacLoginCompletion& completion);
    bool isAccessTokenExpired(const QANLoginInfo& info, bool isLaunch);
    bool isNeedSvrCheck(const QANLoginInfo& info, bool isLaunch);
    void updateUserNickHead();

    // The record as plain JSON text; false when it could not be stored encrypted (nothing is
    // then written).
    bool saveLoginStr(const std::string& loginStr);
    // The plain JSON text; "" for none; std::nullopt for a stored record that cannot be read.
    std::optional<std::string> readLoginStr();
    int64_t getLastRefreshTime();
    void updateLastRefrshTime(int64_t time);
    int64_t getLastCheckTime();
    void updateLastCheckTime();
    int64_t getCurSystemTimeBySec() const;
    void sendNotification(const std::string& eventName);

  private:
    friend void qanmac_login::testing::resetLogin();

    QANMacTessel& store();
    QANMacLoginJsonCmdProxy proxy();
    std::optional<LoginKey> key();
    // Whether `sent` is still the stored login, so that a late answer for it may be applied.
    bool isStillCurrent(const QANLoginInfo& sent);
    // What differs between the token refresh and the backend check; both run through
    // runAuthCommand.
    struct AuthCommand;
    void runAuthCommand(const AuthCommand& command, const QANLoginInfo& info,
                        const QANMacLoginCompletion& completion);

    QANMacLoginEnvironment env_;
    std::atomic<bool> initFinished_{false};
    // Raised only by a test reset: a check step scheduled or running before it then stops.
    std::atomic<uint64_t> checkCycle_{0};
    std::mutex mutex_;
    QANMacLoginJsonCmdProxy proxy_;
    std::optional<LoginKey> key_;
};
