#include "Ferrant/core/FRReachability.h"

#include "qan/notify/notification_center.h"

namespace ferrant {

namespace {

std::unique_ptr<FRReachability> wrap(std::unique_ptr<qan::reachability::Reachability> r) {
    return r ? std::make_unique<FRReachability>(std::move(r)) : nullptr;
}

}  // namespace

std::unique_ptr<FRReachability> FRReachability::reachabilityWithHostName(
    const std::string& hostName) {
    return wrap(qan::reachability::Reachability::withHostName(hostName));
}

std::unique_ptr<FRReachability> FRReachability::reachabilityWithAddress(
    const qan::reachability::IpAddress& address) {
    return wrap(qan::reachability::Reachability::withAddress(address));
}

std::unique_ptr<FRReachability> FRReachability::reachabilityForInternetConnection() {
    return wrap(qan::reachability::Reachability::forInternetConnection());
}

FRReachability::~FRReachability() { stopNotifier(); }

bool FRReachability::startNotifier() {
    return reachability_->startNotifier(
        [this](qan::reachability::Reachability&, const qan::reachability::Flags&) {
            qan::notify::NotificationCenter::defaultCenter().post(
                kFRReachabilityChangedNotification, this);
        });
}

void FRReachability::stopNotifier() { reachability_->stopNotifier(); }

int64_t FRReachability::currentReachabilityStatus() const {
    const auto flags = reachability_->currentFlags();
    return flags.readable ? networkStatusForFlags(flags) : FRNetworkStatusNotReachable;
}

bool FRReachability::connectionRequired() const {
    const auto flags = reachability_->currentFlags();
    return flags.readable && flags.connectionRequired;
}

int64_t FRReachability::networkStatusForFlags(const qan::reachability::Flags& flags) {
    if (!flags.reachable) return FRNetworkStatusNotReachable;
    if (!flags.connectionRequired) return FRNetworkStatusReachable;
    if (!flags.connectionOnTraffic && !flags.connectionOnDemand) {
        return FRNetworkStatusNotReachable;
    }
    return flags.interventionRequired ? FRNetworkStatusNotReachable : FRNetworkStatusReachable;
}

}  // namespace ferrant
