#pragma once
// Finishes updates the store downloaded but could not put in place while the engines or the
// store ran: copies the engine's image once no engine is connected, asks idle engines to
// quit so that this can happen, and ends a store that runs hidden so its own update can be
// installed. It also keeps the store's restart request.
//
//   auto& manager = QANUpdateManager::shared();
//   manager.setCenter(std::make_shared<CenterAdapter>(center));
//   manager.startObserving();
//   manager.updateInfo(message["info"]);     // "update"
//
// The pending update lives in memory only. Announcements and installation attempts run one at
// a time on the manager's queue "com.qan.updateQueue".

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>

#include <nlohmann/json.hpp>

#include "Servalo/Handler/ServiceCenter.h"
#include "Servalo/PublicKeyValueStore.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/notify/notification_center.h"
#include "qan/notify/observer_token.h"

namespace servalo::handler {

inline constexpr int64_t kCheckResultEngineImage = 1;
inline constexpr int64_t kCheckResultStore = 4;
inline constexpr const char* kVmsMd5ValueKey = "vmskey_md5_value";

class QANUpdateManager {
  public:
    struct Environment {
        PublicKeyValueStore* publicStore = nullptr;
        qan::notify::NotificationCenter* notifications = nullptr;  // default centre when null
        // Whether the store process runs in background mode (started hidden).
        std::function<bool(pid_t pid)> storeRunsInBackground;
        // Whether a store process of ours with this pid runs.
        std::function<bool(pid_t pid)> isStoreProcess;
        // Asks the process to end; false when refused.
        std::function<bool(pid_t pid)> terminate;
    };

    static QANUpdateManager& shared();

    explicit QANUpdateManager(Environment environment);
    ~QANUpdateManager();
    QANUpdateManager(const QANUpdateManager&) = delete;
    QANUpdateManager& operator=(const QANUpdateManager&) = delete;

    void setEnvironment(Environment environment);
    void setPublicStore(PublicKeyValueStore* store);
    void setCenter(std::shared_ptr<ServiceCenter> center);
    // Observes the centre's disconnect and engine-connection notifications.
    void startObserving();
    void stopObserving();

    // "update" with its info, or "resetUpdate" with nothing.
    void updateInfo(const std::optional<nlohmann::json>& info);

    bool needRestartMarket() const { return needRestartMarket_.load(); }
    void setNeedRestartMarket(bool value) { needRestartMarket_.store(value); }

    // The pending update as seen from the queue, for callers that must wait for its work.
    std::optional<nlohmann::json> pendingInfo();
    int64_t checkResult();

    void onIPCConnectionDidDisconnectNotification(const qan::notify::Notification& note);
    void onEngineConnectionStatusNotification(const qan::notify::Notification& note);

  private:
    void doInstall();
    void performInstallAndCleanup();
    void handleUpdateVms();
    void handleUpdateMarket();
    bool copyFile(const std::string& source, const std::string& target);
    void sendQuitEngine(const std::string& role);
    void clear();
    std::shared_ptr<ServiceCenter> center() const;
    Environment environment() const;

    std::atomic<bool> needRestartMarket_{false};
    mutable std::mutex lock_;  // guards center_ and env_
    std::shared_ptr<ServiceCenter> center_;
    Environment env_;
    // Queue-only state.
    std::optional<nlohmann::json> info_;
    int64_t checkResult_ = 0;
    qan::notify::ObserverToken disconnectToken_;
    qan::notify::ObserverToken engineToken_;
    // Last: joined first on destruction, while the state above still exists.
    qan::dispatch::SerialQueue queue_{"com.qan.updateQueue"};
};

}  // namespace servalo::handler
