#pragma once
// The product's long link to the store backend, held by the service so that pushes arrive
// while the store is closed: starts the link, applies the heart interval set from the debug
// panel, supplies the environment information the link sends, reports each change of the
// user's automatic pre-download switch, and forwards every push item to the store.
//
//   // on the main thread, once the message centre serves:
//   servalo::ServaloLongLinkManager::sharedManager().startWithMessageCenter(&center);
//
// Everything it stands on comes in through Environment, so tests can give it a link to a fake
// backend; members left empty take the process's shared services. Logs go under the tag
// "ServaloLongLink".

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "QANLongLink/QANLongLink.h"
#include "qan/notify/observer_token.h"

namespace qan::notify {
class DistributedNotificationCenter;
}

namespace servalo {

class QANMessageCenter;
class ServaloPushForwarder;

inline constexpr const char* QANLongLinkHeartIntervalChangedNotification =
    "QANLongLinkHeartIntervalChangedNotification";
// Public key-value store: seconds, written by the store's debug panel; not positive is unset.
inline constexpr const char* kDebugLongLinkHeartIntervalKey = "QANDebugLongLinkHeartInterval";
inline constexpr const char* kAutoPreDownloadReportEvent = "auto_pre_download_uplink";

class ServaloLongLinkManager : public std::enable_shared_from_this<ServaloLongLinkManager> {
  public:
    struct Environment {
        QANLongLink* link = nullptr;  // not owned; outlives the manager
        ServaloPushForwarder* forwarder = nullptr;
        qan::notify::DistributedNotificationCenter* notifications = nullptr;
        // The environment dictionary the link sends.
        std::function<nlohmann::json()> envInfo;
        // The debug panel's heart interval, -1 when absent.
        std::function<double()> debugHeartInterval;
        // The report base parameters as a JSON object.
        std::function<nlohmann::json()> reportBaseParams;
        std::function<std::string()> sentu36;
        std::function<void(const std::string& eventCode, const nlohmann::json& data)> report;
    };

    // Made on first use with the shared services; lives for the process.
    static ServaloLongLinkManager& sharedManager();
    static std::shared_ptr<ServaloLongLinkManager> create(Environment environment);

    ~ServaloLongLinkManager();
    ServaloLongLinkManager(const ServaloLongLinkManager&) = delete;
    ServaloLongLinkManager& operator=(const ServaloLongLinkManager&) = delete;

    // On the main thread. Starts once; a second call or a null centre only logs.
    void startWithMessageCenter(QANMessageCenter* center);
    bool started() const { return started_; }

    // Sets the debug panel's interval on the link when it is positive.
    void applyHeartInterval();
    // Reports "auto_pre_download_uplink" when "is_auto_pre_download" is a number that differs
    // from the last one reported in this process. Any thread.
    void reportAutoPreDownloadIfChanged(const nlohmann::json& envInfo);

  private:
    explicit ServaloLongLinkManager(Environment environment);
    void onPush(const TaskMessageReponseItem& item);

    Environment env_;
    bool started_ = false;
    std::shared_ptr<const QANLongLink::WSReceiver> msgReceiver_;
    std::mutex reportMutex_;
    std::optional<nlohmann::json> lastReportedAutoPreDownload_;
    qan::notify::ObserverToken heartIntervalObserver_;
};

}  // namespace servalo
