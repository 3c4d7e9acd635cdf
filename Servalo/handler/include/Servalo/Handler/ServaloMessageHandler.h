#pragma once
// Consumes every message addressed to the service: answers the store's queries about the
// connected processes and the engines' queues, takes the Android engine's heartbeats and
// pongs, records pending updates and store restarts, closes finished domain probes and
// reopens shortcut bundles.
//
//   auto& handler = ServaloMessageHandler::shared();
//   handler.setHooks(hooks);
//   handler.setCenter(std::make_shared<CenterAdapter>(center));
//   handler.handleMessage(message, bytes, sender);
//
// The update, store-restart and domain-probe messages are taken only from the registered
// store connection, the relaunch request only from a shortcut connection: the sender is the
// connection the frame came in on, never what the message says about itself. Without a known
// sender those messages are refused.
//
// handleMessage runs on the centre's processing threads, several at a time.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include <nlohmann/json.hpp>

#include "Servalo/Handler/ServiceCenter.h"
#include "Servalo/QANMessageCenter.h"

namespace servalo::handler {

class QANUpdateManager;

inline constexpr const char* kHeartbeatCheckIntervalKey = "heartbeatcheckinterval";
inline constexpr const char* kHeartbeatTimeoutIntervalKey = "heartbeattimeoutinterval";

class ServaloMessageHandler {
  public:
    using Task = std::function<void()>;

    struct Hooks {
        // Writes an interval (seconds) to the service's private key-value store.
        std::function<void(const std::string& key, int32_t seconds)> storeInterval;
        // The heartbeat monitor: gives it the centre when it has none yet (it comes into being
        // and starts then); true when it had none.
        std::function<bool()> engineMonitorCentre;
        // The heartbeat monitor: sets its last heartbeat time to now on the monotonic clock.
        std::function<void()> engineHeartbeat;
        // The heartbeat monitor: calls its waiting ping callback with true and clears it.
        std::function<void()> enginePong;
        // The centre's exclusivity-check answer handling, with the whole message.
        std::function<void(const nlohmann::json& message)> exclusiveCheckResult;
        // The ticket server: closes the held connection of that ticket.
        std::function<void(const std::string& ticket, const std::string& result)> completeProbe;
        QANUpdateManager* updateManager = nullptr;
        std::function<std::filesystem::path()> shortcutFolder;
        std::function<void(Task)> runInBackground;
        std::function<void(Task)> runOnMain;
        std::function<bool(pid_t)> processExists;
        std::function<void(std::chrono::milliseconds)> sleep;
        // Opens the bundle as an application; an empty text on success, else the error.
        std::function<std::string(const std::filesystem::path& bundle)> openBundle;
    };

    static ServaloMessageHandler& shared();

    ServaloMessageHandler() = default;
    ServaloMessageHandler(const ServaloMessageHandler&) = delete;
    ServaloMessageHandler& operator=(const ServaloMessageHandler&) = delete;

    void setHooks(Hooks hooks);
    void setCenter(std::shared_ptr<ServiceCenter> center);

    // `sender`: the connection the message came in on; nothing when unknown.
    void handleMessage(const nlohmann::json& message, std::string_view bytes,
                       const std::optional<ConnectionInfo>& sender);

    bool isFirstHeartBeat() const { return isFirstHeartBeat_.load(); }
    void setIsFirstHeartBeat(bool value) { isFirstHeartBeat_.store(value); }

  private:
    bool fromRegisteredStore(const std::optional<ConnectionInfo>& sender,
                             const std::string& action) const;
    void respond(const nlohmann::json& request, const std::string& action,
                 const nlohmann::json& info);
    void handleGetLinkPackageList(const nlohmann::json& message);
    void handleGetPackageConnectState(const nlohmann::json& message);
    void handleGetEnginePendingCount(const nlohmann::json& message);
    void handleEngineHeartBeat(const nlohmann::json& message);
    void handleEnginePong();
    void handleDomainProbeResult(const nlohmann::json& message);
    void handleRelaunchShortcut(const nlohmann::json& message,
                                const std::optional<ConnectionInfo>& sender);
    std::shared_ptr<ServiceCenter> center() const;
    Hooks hooks() const;

    std::atomic<bool> isFirstHeartBeat_{true};
    mutable std::mutex lock_;  // guards center_ and hooks_
    std::shared_ptr<ServiceCenter> center_;
    Hooks hooks_;
};

}  // namespace servalo::handler
