#pragma once
// Network reachability for the configuration manager and the data reporter: a status per
// target, and a notification on every change while the notifier runs.
//
//   auto reach = ferrant::FRReachability::reachabilityForInternetConnection();
//   auto token = qan::notify::NotificationCenter::defaultCenter().addObserver(
//       ferrant::kFRReachabilityChangedNotification, [](const qan::notify::Notification& n) {
//           auto* r = std::any_cast<ferrant::FRReachability*>(n.object);
//           if (r->currentReachabilityStatus() == ferrant::FRNetworkStatusReachable) ...
//       });
//   reach->startNotifier();
//
// The notification is posted on the notifier's own thread; observers ask for the status.

#include <cstdint>
#include <memory>
#include <string>

#include "qan/reachability/reachability.h"

namespace ferrant {

inline constexpr int64_t FRNetworkStatusNotReachable = 0;
inline constexpr int64_t FRNetworkStatusReachable = 10;
inline constexpr const char* kFRReachabilityChangedNotification =
    "kFRNetworkReachabilityChangedNotification";

class FRReachability {
  public:
    // None for an empty host name.
    static std::unique_ptr<FRReachability> reachabilityWithHostName(const std::string& hostName);
    static std::unique_ptr<FRReachability> reachabilityWithAddress(
        const qan::reachability::IpAddress& address);
    static std::unique_ptr<FRReachability> reachabilityForInternetConnection();

    explicit FRReachability(std::unique_ptr<qan::reachability::Reachability> reachability)
        : reachability_(std::move(reachability)) {}
    // Stops the notifier first.
    ~FRReachability();

    // False when it already runs.
    bool startNotifier();
    void stopNotifier();
    // 0 when the state cannot be read.
    int64_t currentReachabilityStatus() const;
    bool connectionRequired() const;

    static int64_t networkStatusForFlags(const qan::reachability::Flags& flags);

  private:
    std::unique_ptr<qan::reachability::Reachability> reachability_;
};

}  // namespace ferrant
