#include "StorvaneCleaner/QANCleanFeatures.h"

#include "QANMacLog/QANMacLogC.h"

QANCleanSilentScheduler& QANCleanSilentScheduler::sharedScheduler() {
    static QANCleanSilentScheduler scheduler;
    return scheduler;
}

void QANCleanSilentScheduler::start() {
    QANMacLogC_Logf(2, "QANCleanSilentScheduler", __FILE__, __func__, __LINE__,
                    "start: silent scans are not built yet");
}

bool QANCleanFeatureConfigManager::isJunkCleanEnabled() { return true; }
bool QANCleanFeatureConfigManager::isDuplicateCleanEnabled() { return true; }
bool QANCleanFeatureConfigManager::isLoginItemEnabled() { return true; }
bool QANCleanFeatureConfigManager::isBrowserPrivacyCleanEnabled() { return true; }
bool QANCleanFeatureConfigManager::isDiskAnalyseEnabled() { return true; }

QANCleanFeatures QANCleanFeatureConfigManager::currentFeatures() {
    return {isJunkCleanEnabled(), isDuplicateCleanEnabled(), isLoginItemEnabled(),
            isBrowserPrivacyCleanEnabled(), isDiskAnalyseEnabled()};
}

namespace {

std::mutex& presenterMutex() {
    static std::mutex mutex;
    return mutex;
}

std::weak_ptr<QANQuickLookPresenting>& presenter() {
    static std::weak_ptr<QANQuickLookPresenting> current;
    return current;
}

}  // namespace

void QANQuickLookPresenter::setCurrent(const std::shared_ptr<QANQuickLookPresenting>& current) {
    std::lock_guard lock(presenterMutex());
    presenter() = current;
}

std::shared_ptr<QANQuickLookPresenting> QANQuickLookPresenter::current() {
    std::lock_guard lock(presenterMutex());
    return presenter().lock();
}
