#pragma once
// Whether the internet, a host, an address or the link-local network can be reached, and
// change events while a notifier runs.
//
//   auto reach = qan::reachability::Reachability::forInternetConnection();
//   if (reach->currentFlags().reachable) upload();
//   reach->startNotifier([](qan::reachability::Reachability& r, qan::reachability::Flags f) {
//       qan::dispatch::mainQueue().async([f] { onNetworkChange(f); });
//   });
//   ...
//   reach->stopNotifier();   // also done by the destructor
//
// The notifier watches the kernel's routing messages (NETLINK_ROUTE: links, IPv4 and IPv6
// addresses, IPv4 routes) on its own thread; when that socket cannot be opened it polls the
// interfaces every few seconds instead. The callback runs on the notifier's thread, once per
// change of the flags. It may call stopNotifier() (the thread then ends by itself as soon as
// the callback returns), but must not destroy the object.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "qan/reachability/flags.h"
#include "qan/reachability/network_snapshot.h"

namespace qan::reachability {

using SnapshotSource = std::function<NetworkSnapshot()>;

class Reachability;
using ChangeCallback = std::function<void(Reachability&, const Flags&)>;

struct NotifierOptions {
    bool useNetlink = true;                        // false: always poll
    std::chrono::milliseconds pollInterval{3000};  // when polling; at least 1 ms
};

namespace internal {
class Watcher;
}

class Reachability {
  public:
    // The snapshot source defaults to readNetworkSnapshot(); tests pass their own.
    explicit Reachability(Target target, SnapshotSource source = {});
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // The IPv4 internet connection, or the IPv6 one when IPv4 is not reachable now.
    static std::unique_ptr<Reachability> forInternetConnection(SnapshotSource source = {});
    // Null for an empty name.
    static std::unique_ptr<Reachability> withHostName(std::string name);
    static std::unique_ptr<Reachability> withAddress(IpAddress address);
    static std::unique_ptr<Reachability> forLinkLocal();

    const Target& target() const { return target_; }
    Flags currentFlags() const;

    // False when already running or the callback is empty.
    bool startNotifier(ChangeCallback callback, NotifierOptions options = {});
    void stopNotifier();
    bool notifierRunning() const;

  private:
    Target target_;
    SnapshotSource source_;
    mutable std::mutex watcherMutex_;
    std::shared_ptr<internal::Watcher> watcher_;
};

}  // namespace qan::reachability
