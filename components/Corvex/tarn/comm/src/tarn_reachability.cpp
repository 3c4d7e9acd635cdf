#include "tarn/comm/tarn_reachability.h"

#include <atomic>
#include <mutex>
#include <string.h>
#include <utility>

#include "qan/dispatch/main_loop.h"
#include "qan/notify/notification_center.h"
#include "tarn/comm/autorelease_pool.h"
#include "tarn/comm/relogger_assert.h"

namespace reach = qan::reachability;

// Lets a change that was queued for the main queue find out whether its object still lives.
struct TarnReachability::Liveness {
    std::mutex mutex;
    TarnReachability* self = nullptr;
};

namespace {

std::atomic<int> gs_Tarnstatus{kTarnNotReachable};

std::unique_ptr<TarnReachability> Wrap(std::unique_ptr<reach::Reachability> reference,
                                       bool local_wifi = false) {
    if (!reference) return nullptr;
    return std::make_unique<TarnReachability>(std::move(reference), local_wifi);
}

// Made on first use and kept for the life of the process, never destroyed, so its notifier
// can run until exit.
TarnReachability* SharedInternetReachability() {
    static TarnReachability* const gs_TarnnetReach = [] {
        TarnReachability* shared = TarnReachability::reachabilityForInternetConnection().release();
        shared->TarnstartNotifier();
        gs_Tarnstatus.store(shared->currentReachabilityStatus());
        return shared;
    }();
    return gs_TarnnetReach;
}

}  // namespace

std::unique_ptr<TarnReachability> TarnReachability::reachabilityWithHostName(
    const std::string& host) {
    return Wrap(reach::Reachability::withHostName(host));
}

std::unique_ptr<TarnReachability> TarnReachability::reachabilityWithAddress(
    const sockaddr_in& address) {
    reach::IpAddress ip;
    ip.family = reach::Family::IPv4;
    memcpy(ip.bytes.data(), &address.sin_addr.s_addr, 4);
    return Wrap(reach::Reachability::withAddress(ip));
}

std::unique_ptr<TarnReachability> TarnReachability::reachabilityForInternetConnection(
    Source source) {
    auto ipv4 = Wrap(std::make_unique<reach::Reachability>(
        reach::Target::internet(reach::Family::IPv4), source));
    if (ipv4->currentReachabilityStatus() != kTarnNotReachable) return ipv4;
    return Wrap(std::make_unique<reach::Reachability>(reach::Target::internet(reach::Family::IPv6),
                                                      std::move(source)));
}

std::unique_ptr<TarnReachability> TarnReachability::reachabilityForLocalWiFi(Source source) {
    return Wrap(
        std::make_unique<reach::Reachability>(reach::Target::linkLocal(), std::move(source)), true);
}

int TarnReachability::getCacheReachabilityStatus(bool refresh) {
    SharedInternetReachability();
    if (refresh) {
        gs_Tarnstatus.store(reachabilityForInternetConnection()->currentReachabilityStatus());
    }
    return gs_Tarnstatus.load();
}

TarnReachability::TarnReachability(std::unique_ptr<reach::Reachability> reference, bool local_wifi)
    : reachabilityRef(std::move(reference)),
      localWiFiRef(local_wifi),
      liveness_(std::make_shared<Liveness>()) {
    liveness_->self = this;
}

TarnReachability::~TarnReachability() {
    TarnstopNotifier();
    std::lock_guard<std::mutex> lock(liveness_->mutex);
    liveness_->self = nullptr;
}

bool TarnReachability::TarnstartNotifier(reach::NotifierOptions options) {
    if (!reachabilityRef) return false;
    std::weak_ptr<Liveness> liveness = liveness_;
    return reachabilityRef->startNotifier(
        [liveness](reach::Reachability&, const reach::Flags&) {
            // The change is handled on the main queue, like every other reachability event.
            qan::dispatch::mainQueue().async([liveness] {
                std::shared_ptr<Liveness> alive = liveness.lock();
                if (!alive) return;
                TarnReachability* self = nullptr;
                {
                    std::lock_guard<std::mutex> lock(alive->mutex);
                    self = alive->self;
                }
                if (self != nullptr) ReachabilityCallback(self);
            });
        },
        options);
}

void TarnReachability::TarnstopNotifier() {
    if (reachabilityRef) reachabilityRef->stopNotifier();
}

void TarnReachability::ReachabilityCallback(TarnReachability* info) {
    if (info == nullptr) {
        TARN_REPORT("info was NULL in ReachabilityCallback");
        return;
    }
    Scope_AutoReleasePool pool;
    gs_Tarnstatus.store(info->currentReachabilityStatus());
    qan::notify::NotificationCenter::defaultCenter().post(kNetworkReachabilityChangedNotification,
                                                          info);
}

int TarnReachability::localWiFiStatusForFlags(const reach::Flags& flags) const {
    return flags.reachable && flags.isDirect ? kTarnReachable : kTarnNotReachable;
}

int TarnReachability::networkStatusForFlags(const reach::Flags& flags) const {
    if (!flags.reachable) return kTarnNotReachable;
    if ((flags.connectionOnTraffic || flags.connectionOnDemand) && !flags.interventionRequired) {
        return kTarnReachable;
    }
    return flags.connectionRequired ? kTarnNotReachable : kTarnReachable;
}

bool TarnReachability::connectionRequired() const {
    if (!reachabilityRef) {
        TARN_REPORT("connectionRequired called with NULL reachabilityRef");
        return false;
    }
    reach::Flags flags = reachabilityRef->currentFlags();
    return flags.readable && flags.connectionRequired;
}

int TarnReachability::currentReachabilityStatus() const {
    if (!reachabilityRef) {
        TARN_REPORT("currentNetworkStatus called with NULL reachabilityRef");
        return kTarnNotReachable;
    }
    reach::Flags flags = reachabilityRef->currentFlags();
    if (!flags.readable) return kTarnNotReachable;
    return localWiFiRef ? localWiFiStatusForFlags(flags) : networkStatusForFlags(flags);
}
