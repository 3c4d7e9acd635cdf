#pragma once
// Turns the IPC library's life events into analytics reports for the program that sets it up.
//
//   PipletMonitor::sharedInstance().setupWithClientName(
//       "appstore", [](const std::string& type, const PipletMonitor::Params& params) {
//           analytics.track(type, params);   // connection events: on the reporting thread
//       });
//   PipletMonitor::sharedInstance().reportInstallServerStart();   // delivered on the main queue
//
// Until it is set up every report is dropped. Connection events are delivered inside the
// socket client's callback lock: the block must return quickly and must not call into the
// socket client. Setup is meant to happen once at start-up, before connecting.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace piplet::testing {
void resetMonitor();
}

class PipletMonitor {
  public:
    using Value = std::variant<std::string, int64_t>;
    using Params = std::map<std::string, Value>;
    using ReportBlock = std::function<void(const std::string& eventType, const Params& params)>;

    static PipletMonitor& sharedInstance();

    // An empty block leaves the monitor as it was. A second setup replaces the first.
    void setupWithClientName(const std::optional<std::string>& clientName, ReportBlock reportBlock);

    void reportInstallServerStart();
    void reportInstallServerSuccess();
    void reportInstallServerFailedWithErrorCode(int64_t code,
                                                const std::optional<std::string>& message);
    void reportStartServerWithNewTask(const Value& errorCode);
    // Delivered on the main queue, in order; "client_name" in `params` overrides the set-up name.
    void reportEventWithType(const std::string& eventType, const std::optional<Params>& params);

    // What the callback set up on the shared engine does with each connection event: one
    // report, on the calling thread. An event outside the known six has an empty type.
    void reportConnectionEvent(int event, int code, const std::string& message) const;

    std::string clientName() const;
    bool isSetup() const;

  private:
    friend void piplet::testing::resetMonitor();

    PipletMonitor() = default;

    mutable std::mutex mutex_;
    std::string clientName_;
    ReportBlock reportBlock_;
    bool isSetup_ = false;
};

// For callers that want plain strings: every parameter value arrives as text (numbers in
// decimal), the map ordered by key. An empty function leaves the monitor as it was.
void PipletMonitorSetup(
    const std::string& clientName,
    std::function<void(const std::string& eventType, const std::map<std::string, std::string>&)>
        report);
