// The watch that re-fetches a missing 36-character device identifier when the network comes
// back, and the network state the device-identifier facade asks for.

#include <utility>

#include "Corvex/Corvex.h"
#include "CorvexLog.h"
#include "QANMacSentu/QANMacSentu.h"

void Corvex::setSentuWatchEnvironment(SentuWatchEnvironment environment) {
    std::lock_guard lock(mutex_);
    if (environment.makeMonitor) watchEnvironment_.makeMonitor = std::move(environment.makeMonitor);
    if (environment.now) watchEnvironment_.now = std::move(environment.now);
}

bool Corvex::isSentuWatchRunning() const {
    std::lock_guard lock(mutex_);
    return sentuReachability_ != nullptr;
}

double Corvex::lastSentuRefreshTime() const {
    std::lock_guard lock(mutex_);
    return lastSentuRefreshTime_;
}

bool Corvex::isNetworkReachable() const {
    std::shared_ptr<SentuReachabilityMonitor> monitor;
    {
        std::lock_guard lock(mutex_);
        monitor = sentuReachability_;
    }
    return !monitor || monitor->currentStatus() != SentuNetworkStatus::NotReachable;
}

void Corvex::startSentuReachabilityIfNeeded() {
    std::shared_ptr<SentuReachabilityMonitor> monitor;
    {
        std::lock_guard lock(mutex_);
        if (sentuReachability_) return;
        monitor = watchEnvironment_.makeMonitor();
        if (!monitor) return;
        sentuReachability_ = monitor;
    }
    CORVEX_LOG(QANMacLogLevelInfo, "sentu36 未就绪，开启网络可达监听以便网络恢复后重拉");
    std::weak_ptr<Corvex> weakSelf = weak_from_this();
    monitor->start([weakSelf](SentuNetworkStatus status) {
        if (auto self = weakSelf.lock()) self->onWatchStatus(status);
    });
}

void Corvex::stopSentuReachabilityIfNeeded() {
    std::shared_ptr<SentuReachabilityMonitor> monitor;
    {
        std::lock_guard lock(mutex_);
        monitor = std::move(sentuReachability_);
    }
    if (!monitor) return;
    CORVEX_LOG(QANMacLogLevelInfo, "sentu36 已就绪，停止网络可达监听");
    // Outside the lock: stopping waits for a status callback that may be taking it.
    monitor->stop();
}

void Corvex::onWatchStatus(SentuNetworkStatus status) {
    if (status == SentuNetworkStatus::ReachableViaWWAN ||
        status == SentuNetworkStatus::ReachableViaWiFi) {
        refreshSentuOnReachable();
    }
}

void Corvex::refreshSentuOnReachable() {
    if (!sentu().getSentu36().empty()) {
        stopSentuReachabilityIfNeeded();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        const double now = watchEnvironment_.now();
        if (lastSentuRefreshTime_ > 0 &&
            now - lastSentuRefreshTime_ < CorvexSentuRefreshMinInterval) {
            return;
        }
        lastSentuRefreshTime_ = now;
    }
    CORVEX_LOG(QANMacLogLevelInfo, "网络恢复且 sentu36 为空，重拉一次 sentu");
    sentu().getSENTUWithBlock([](const std::string& sentu16, const std::string& sentu36) {
        CORVEX_LOG(QANMacLogLevelInfo, "网络恢复重拉 sentu 完成 q16:%@ q36:%@", sentu16.c_str(),
                   sentu36.c_str());
    });
}
