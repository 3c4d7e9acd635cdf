#include "Corvex/SentuReachabilityMonitor.h"

#include "qan/reachability/reachability.h"

namespace {

SentuNetworkStatus statusFor(const qan::reachability::Flags& flags) {
    if (!flags.readable) return SentuNetworkStatus::Unknown;
    return flags.reachable ? SentuNetworkStatus::ReachableViaWiFi
                           : SentuNetworkStatus::NotReachable;
}

class DefaultRouteMonitor final : public SentuReachabilityMonitor {
  public:
    DefaultRouteMonitor() : reach_(qan::reachability::Reachability::forInternetConnection()) {}
    ~DefaultRouteMonitor() override { stop(); }

    SentuNetworkStatus currentStatus() override { return statusFor(reach_->currentFlags()); }

    bool start(StatusCallback callback) override {
        if (!callback) return false;
        // The notifier's callback keeps the reachability object alive, so this monitor may be
        // destroyed from inside it: the object then goes when the notifier's thread ends.
        return reach_->startNotifier(
            [keep = reach_, callback = std::move(callback)](qan::reachability::Reachability&,
                                                            const qan::reachability::Flags& f) {
                callback(statusFor(f));
            });
    }

    void stop() override { reach_->stopNotifier(); }

  private:
    std::shared_ptr<qan::reachability::Reachability> reach_;
};

}  // namespace

std::unique_ptr<SentuReachabilityMonitor> SentuReachabilityMonitor::forDefaultRoute() {
    return std::make_unique<DefaultRouteMonitor>();
}
