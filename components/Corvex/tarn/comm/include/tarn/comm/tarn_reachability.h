#pragma once
// Whether the internet, a host, an address or the local link can be reached, and the shared
// internet-connection object that follows changes from the moment the library is loaded.
//
//   if (TarnReachability::getCacheReachabilityStatus(false) == kTarnReachable) Upload();
//
//   auto token = qan::notify::NotificationCenter::defaultCenter().addObserver(
//       kNetworkReachabilityChangedNotification, [](const qan::notify::Notification& n) {
//           auto* reach = std::any_cast<TarnReachability*>(n.object);
//           ...
//       });
//
// Changes are handled on the main queue: the cached status is updated there and the
// notification is posted there, with the changed object as its sender.

#include <memory>
#include <netinet/in.h>
#include <string>

#include "qan/reachability/flags.h"
#include "qan/reachability/reachability.h"

inline constexpr char kNetworkReachabilityChangedNotification[] =
    "kNetworkReachabilityChangedNotification";

enum TarnNetworkStatus : int {
    kTarnNotReachable = 0,
    kTarnReachable = 1,
};

class TarnReachability {
  public:
    using Source = qan::reachability::SnapshotSource;

    // Null when no reference can be made for the name (an empty name).
    static std::unique_ptr<TarnReachability> reachabilityWithHostName(const std::string& host);
    static std::unique_ptr<TarnReachability> reachabilityWithAddress(const sockaddr_in& address);
    // The IPv4 internet connection, or the IPv6 one when IPv4 is not reachable now. The
    // source, when given, replaces reading the machine's network.
    static std::unique_ptr<TarnReachability> reachabilityForInternetConnection(Source source = {});
    // The link-local network 169.254.0.0.
    static std::unique_ptr<TarnReachability> reachabilityForLocalWiFi(Source source = {});
    // refresh false: the cached status; true: the current one, which also replaces the cache.
    static int getCacheReachabilityStatus(bool refresh);

    TarnReachability(std::unique_ptr<qan::reachability::Reachability> reference, bool local_wifi);
    ~TarnReachability();
    TarnReachability(const TarnReachability&) = delete;
    TarnReachability& operator=(const TarnReachability&) = delete;

    bool TarnstartNotifier(qan::reachability::NotifierOptions options = {});
    void TarnstopNotifier();

    int localWiFiStatusForFlags(const qan::reachability::Flags& flags) const;
    int networkStatusForFlags(const qan::reachability::Flags& flags) const;
    bool connectionRequired() const;
    int currentReachabilityStatus() const;

    const qan::reachability::Reachability* reference() const { return reachabilityRef.get(); }

  private:
    struct Liveness;
    static void ReachabilityCallback(TarnReachability* info);

    std::unique_ptr<qan::reachability::Reachability> reachabilityRef;
    bool localWiFiRef;
    std::shared_ptr<Liveness> liveness_;
};
