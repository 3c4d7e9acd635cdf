#include "Servalo/Helpers/QANContextMenuLauncher.h"

#include "Servalo/ServaloLog.h"

namespace servalo::helpers {

QANContextMenuLauncher& QANContextMenuLauncher::sharedLauncher(Environment environment) {
    static QANContextMenuLauncher launcher(std::move(environment));
    return launcher;
}

QANContextMenuLauncher::QANContextMenuLauncher(Environment environment)
    : env_(std::move(environment)) {}

void QANContextMenuLauncher::start() {
    if (env_.observe) {
        for (const char* name :
             {QANMainAppBundlePathDidUpdateNotification, kScreenIsUnlockedNotification,
              QANContextMenuFeatureChangedNotification})
            observers_.push_back(env_.observe(name, [this] { bootstrap(); }));
    }
    bootstrap();
}

void QANContextMenuLauncher::bootstrap() {
    if (env_.onMain)
        env_.onMain([this] { bootstrapOnMain(); });
    else
        bootstrapOnMain();
}

void QANContextMenuLauncher::bootstrapOnMain() {
    attempts_ = 0;
    retryTimer_.reset();
    if (!env_.isFeatureEnabled || !env_.isFeatureEnabled()) return;
    if (env_.ensureBackgroundRunning) env_.ensureBackgroundRunning();
    if (!env_.scheduleRepeating) return;
    // The timer is owned here and stops when the launcher goes, so it never outlives `this`.
    retryTimer_ = env_.scheduleRepeating(kRetryPeriod, [this] { retry(); });
}

void QANContextMenuLauncher::retry() {
    ++attempts_;
    if (attempts_ < kAttemptLimit) {
        if (env_.ensureBackgroundRunning) env_.ensureBackgroundRunning();
    } else {
        retryTimer_.reset();
    }
}

}  // namespace servalo::helpers
