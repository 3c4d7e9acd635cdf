#include "qan/reachability/reachability.h"

#include "watcher.h"

namespace qan::reachability {

Reachability::Reachability(Target target, SnapshotSource source)
    : target_(std::move(target)), source_(source ? std::move(source) : readNetworkSnapshot) {}

Reachability::~Reachability() { stopNotifier(); }

std::unique_ptr<Reachability> Reachability::forInternetConnection(SnapshotSource source) {
    auto reach = std::make_unique<Reachability>(Target::internet(Family::IPv4), source);
    if (reach->currentFlags().reachable) return reach;
    return std::make_unique<Reachability>(Target::internet(Family::IPv6), std::move(source));
}

std::unique_ptr<Reachability> Reachability::withHostName(std::string name) {
    if (name.empty()) return nullptr;
    return std::make_unique<Reachability>(Target::forHostName(std::move(name)));
}

std::unique_ptr<Reachability> Reachability::withAddress(IpAddress address) {
    return std::make_unique<Reachability>(Target::forAddress(address));
}

std::unique_ptr<Reachability> Reachability::forLinkLocal() {
    return std::make_unique<Reachability>(Target::linkLocal());
}

Flags Reachability::currentFlags() const { return flagsFor(target_, source_()); }

bool Reachability::startNotifier(ChangeCallback callback, NotifierOptions options) {
    if (!callback) return false;
    std::lock_guard lock(watcherMutex_);
    if (watcher_) return false;
    auto watcher = std::make_shared<internal::Watcher>(
        [this] { return currentFlags(); },
        [this, callback = std::move(callback)](const Flags& flags) { callback(*this, flags); },
        options);
    if (!watcher->start()) return false;
    watcher_ = std::move(watcher);
    return true;
}

void Reachability::stopNotifier() {
    std::shared_ptr<internal::Watcher> watcher;
    {
        std::lock_guard lock(watcherMutex_);
        watcher = std::move(watcher_);
    }
    // Outside the lock: the join waits for a callback that may itself call stopNotifier().
    if (watcher) watcher->stop();
}

bool Reachability::notifierRunning() const {
    std::lock_guard lock(watcherMutex_);
    return watcher_ != nullptr;
}

}  // namespace qan::reachability
