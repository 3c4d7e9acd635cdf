#include "Servalo/Helpers/QANMacLaunchTimer.h"

#include "Servalo/ServaloLog.h"

namespace servalo::helpers {

QANMacLaunchTimer& QANMacLaunchTimer::instance(Environment environment) {
    static QANMacLaunchTimer timer(std::move(environment));
    return timer;
}

QANMacLaunchTimer::QANMacLaunchTimer(Environment environment) : env_(std::move(environment)) {}

QANMacLaunchTimer::~QANMacLaunchTimer() { cancel(); }

void QANMacLaunchTimer::start() {
    enableTimer_ = env_.store ? env_.store->getBool(kOpenLaunchMarketTimerKey, true) : true;
    if (!enableTimer_) {
        SERVALO_LOG(LogLevel::Info, "当前商店监听器已关闭");
        return;
    }
    if (env_.debugBuild) {
        SERVALO_LOG(LogLevel::Info, "debug包，监听器已关闭");
        return;
    }
    if (screenLockedObserver_ || !env_.observeScreenLocked) return;
    SERVALO_LOG(LogLevel::Info, "启动锁屏监听");
    screenLockedObserver_ = env_.observeScreenLocked([this] {
        SERVALO_LOG(LogLevel::Info, "检测到锁屏，尝试后台拉起商店");
        if (env_.launchStoreInBackground) env_.launchStoreInBackground();
    });
}

void QANMacLaunchTimer::cancel() { screenLockedObserver_.reset(); }

}  // namespace servalo::helpers
