#pragma once
// A watch of the default route, as the device-identifier set-up needs it: four states and a
// callback on every change.
//
//   auto monitor = SentuReachabilityMonitor::forDefaultRoute();
//   monitor->start([](SentuNetworkStatus status) { ... });   // on the monitor's thread
//   ...
//   monitor->stop();
//
// The monitor may be stopped and destroyed from inside its own callback.

#include <functional>
#include <memory>

enum class SentuNetworkStatus { Unknown, NotReachable, ReachableViaWWAN, ReachableViaWiFi };

class SentuReachabilityMonitor {
  public:
    using StatusCallback = std::function<void(SentuNetworkStatus status)>;

    virtual ~SentuReachabilityMonitor() = default;

    virtual SentuNetworkStatus currentStatus() = 0;
    // False when it cannot watch (or already does).
    virtual bool start(StatusCallback callback) = 0;
    virtual void stop() = 0;

    // Linux tells no wide-area link from a local one: every reachable state is reported as
    // ReachableViaWiFi.
    static std::unique_ptr<SentuReachabilityMonitor> forDefaultRoute();
};
