#pragma once
// The device identifiers every program keys its backend data on: a 16-character identifier
// (q16, "sentu") and a 36-character one (q36, "sentu36"); a missing one is the empty string.
//
//   auto& sentu = QANMacSentu::sharedInstance();
//   sentu.setTokenExchangeProxy(proxy);                  // may come before set-up
//   sentu.setupWithAppKey("app-key", /*isRelease=*/true);
//   sentu.preWarm();
//   sentu.getSENTUWithBlock([](const std::string& q16, const std::string& q36) {
//       use(q36.empty() ? q16 : q36);                     // on the main queue
//   });
//   auto observer = qan::notify::NotificationCenter::defaultCenter().addObserver(
//       QANMacSentuDidBecomeReadyNotification, [](const qan::notify::Notification& n) {
//           use(n.userInfo.at(QANMacSentuReadyUserInfoKeySentu36));
//       });
//
// All state lives on the serial queue "com.velmora.qanfusion.sentuProtectionQueue". The
// waiting calls (fetch, getSentu, getSentu36, getToken) must not be made from that queue, nor
// from the token-exchange proxy or the network-reachable provider. Callbacks and the ready
// notification arrive on qan::dispatch::mainQueue().

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "QANMacSentu/SentuService.h"
#include "qan/error/qan_error.h"

class QANMacTessel;
namespace qanmac_sentu::testing {
void resetSentu();
}

// Posted on the default notification centre when the 36-character identifier arrives after
// callers were already answered without it; the user info holds both identifiers.
extern const char* const QANMacSentuDidBecomeReadyNotification;
extern const char* const QANMacSentuReadyUserInfoKeySentu16;  // "sentu16"
extern const char* const QANMacSentuReadyUserInfoKeySentu36;  // "sentu36"

class QANMacSentu {
  public:
    using SentuBlock = std::function<void(const std::string& sentu16, const std::string& sentu36)>;
    using TokenExchangeSuccess = std::function<void(const nlohmann::json& response)>;
    using TokenExchangeFailure = std::function<void(const QANError& error)>;
    // Sends the body to the backend and answers through exactly one of the two callbacks;
    // any further answer is ignored.
    using TokenExchangeProxy = std::function<void(
        const nlohmann::json& body, TokenExchangeSuccess success, TokenExchangeFailure failure)>;
    // False when the network is known to be unreachable; must return quickly.
    using NetworkReachableProvider = std::function<bool()>;
    using ServiceFactory = std::function<std::unique_ptr<SentuService>(const std::string& appKey)>;

    // Where the identifiers' copies ("qan_sentu", "qan_sentu36") are kept; asked at each use.
    using StoreProvider = std::function<QANMacTessel&()>;

    // What an instance stands on. The shared instance uses SentuLocalService and
    // QANMacTessel::publicTessel().
    struct Environment {
        ServiceFactory makeService;
        StoreProvider publicStore;
    };

    static QANMacSentu& sharedInstance();

    explicit QANMacSentu(Environment environment);
    ~QANMacSentu();
    QANMacSentu(const QANMacSentu&) = delete;
    QANMacSentu& operator=(const QANMacSentu&) = delete;

    void setupWithAppKey(const std::string& appKey, bool isRelease);
    void preWarm();
    void fetch();
    std::string getSentu();
    std::string getSentu36();
    void getSENTUWithBlock(SentuBlock block);
    // The service's version; nothing before set-up.
    std::optional<std::string> getPelintVersion();
    // An empty callback clears the current one.
    void setTokenExchangeProxy(TokenExchangeProxy proxy);
    void setNetworkReachableProvider(NetworkReachableProvider provider);
    std::string getToken();
    std::string getUSKeyWithBusId(const std::string& busId, const std::string& busInfos);

    // A C text as a string, or nothing for a null pointer.
    static std::optional<std::string> qan_sentu_stringOrNil(const char* text);

  private:
    friend void qanmac_sentu::testing::resetSentu();

    struct Core;
    // Stops the service, so none of its threads calls into the core afterwards.
    void stopService();

    std::shared_ptr<Core> core_;
};
