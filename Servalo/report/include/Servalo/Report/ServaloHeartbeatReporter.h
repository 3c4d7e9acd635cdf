#pragma once
// Reports "heartbeat_market" every 15 minutes and makes every report of the service carry the
// store's version instead of the service's own.
//
//   ServaloHeartbeatReporter::installStoreVersionBundleHook();  // after logging and Tessel
//   ServaloHeartbeatReporter::applyStoreVersionToZiriz();       // after the analytics set-up
//   ServaloHeartbeatReporter::sharedInstance().startHeartbeatReporting();
//
// The process's own version (qan::lifecycle::ProcessIdentity, which every SDK facade reads)
// takes the store's short version and build number where those are known; it is refreshed
// whenever the version is handed to analytics, so a store updated meanwhile is reported with
// its new version. Timer firings and the start run on the reporter's queue (the main queue in
// the service); the device-identifier callback runs where the identifier service calls it.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Servalo/Report/StoreVersion.h"
#include "qan/dispatch/queue.h"
#include "qan/dispatch/timer.h"
#include "qan/lifecycle/process_identity.h"

namespace servalo::report {

inline constexpr const char* kHeartbeatEventCode = "heartbeat_market";
inline constexpr std::chrono::seconds kHeartbeatInterval{900};

// The answer for one key of the service's own bundle information: the store's value for the
// short version and the build number when it is not empty, the original answer otherwise.
std::optional<std::string> QANHookedObjectForInfoDictionaryKey(
    const StoreVersionSource& source, const std::string& key,
    const std::function<std::optional<std::string>()>& original);

// Hands a non-empty version to the shared analytics SDK: its report object, its class-level
// entry and its common parameters.
void QANPerformSetAppVersion(const std::string& version);

class ServaloHeartbeatReporter {
  public:
    // What the reporter stands on; members left empty take the process's shared services.
    struct Environment {
        std::optional<StoreVersionSource> versions;
        std::function<std::string()> sentu36;
        std::function<std::string()> sentu16;
        // Asks the identifier service for its ids; the callback gets the 36-character one.
        std::function<void(std::function<void(const std::string& sentu36)>)> fetchSentu;
        std::function<nlohmann::json()> baseParams;
        std::function<void(const std::string& eventCode, const nlohmann::json& data)> report;
        std::function<void(const std::string& version)> setAppVersion;
        std::function<void(const std::string& line)> log;
        qan::dispatch::Queue* queue = nullptr;
        std::chrono::milliseconds interval = kHeartbeatInterval;
    };

    static ServaloHeartbeatReporter& sharedInstance();
    explicit ServaloHeartbeatReporter(Environment environment);
    ~ServaloHeartbeatReporter();
    ServaloHeartbeatReporter(const ServaloHeartbeatReporter&) = delete;
    ServaloHeartbeatReporter& operator=(const ServaloHeartbeatReporter&) = delete;

    // Once per process.
    static void installStoreVersionBundleHook();
    static void applyStoreVersionToZiriz() { sharedInstance().applyStoreVersion(); }

    // The hook's work on this reporter's sources: the process identity's versions replaced by
    // the store's non-empty ones.
    void applyStoreVersionToProcessIdentity();
    void applyStoreVersion();

    // Must run on the reporter's queue.
    void startHeartbeatReporting();
    void stopHeartbeatReporting();
    void reportHeartbeat();
    void doReportHeartbeat();

    bool isReporting() const;
    nlohmann::json heartbeatParams() const;

  private:
    void log(const std::string& line);

    Environment env_;
    StoreVersionSource versions_;
    mutable std::mutex mutex_;
    bool isReporting_ = false;
    std::unique_ptr<qan::dispatch::Timer> heartbeatTimer_;
    nlohmann::json heartbeatParams_ = nlohmann::json::object();
    std::mutex versionMutex_;  // serialises the version hand-over
    bool identityHooked_ = false;
    std::optional<qan::lifecycle::ProcessIdentity> originalIdentity_;  // before the hook
    std::string lastAppliedVersion_;
    bool loggedEmptyVersion_ = false;
    // Callbacks that may outlive the reporter hold this weakly.
    std::shared_ptr<ServaloHeartbeatReporter*> self_;
};

// The service's start of its heartbeat: startHeartbeatReporting of the shared reporter, on the
// main queue.
void startServiceHeartbeat();

}  // namespace servalo::report
