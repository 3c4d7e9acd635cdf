#include "qan/lifecycle/application_lifecycle.h"

#include "qan/lifecycle/notifications.h"
#include "qan/lifecycle/testing/lifecycle_reset.h"

namespace qan::lifecycle {

ApplicationLifecycle::ApplicationLifecycle(notify::NotificationCenter& center) : center_(center) {}

ApplicationLifecycle& ApplicationLifecycle::shared() {
    static ApplicationLifecycle* const lifecycle =
        new ApplicationLifecycle(notify::NotificationCenter::defaultCenter());
    return *lifecycle;
}

bool ApplicationLifecycle::post(const char* name, std::optional<Phase> (*advance)(Phase)) {
    {
        std::lock_guard lock(mutex_);
        const auto next = advance(phase_);
        if (!next) return false;
        phase_ = *next;
    }
    center_.post(name);
    return true;
}

bool ApplicationLifecycle::postDidFinishLaunching() {
    return post(NSApplicationDidFinishLaunchingNotification, [](Phase phase) {
        return phase == Phase::Launching ? std::optional(Phase::Running) : std::nullopt;
    });
}

// Activation may repeat, and may come before launching has finished, as long as the program
// has not begun to terminate.
std::optional<ApplicationLifecycle::Phase> ApplicationLifecycle::stayUnlessTerminated(Phase phase) {
    if (phase == Phase::Terminated) return std::nullopt;
    return phase;
}

bool ApplicationLifecycle::postWillBecomeActive() {
    return post(NSApplicationWillBecomeActiveNotification, stayUnlessTerminated);
}

bool ApplicationLifecycle::postDidBecomeActive() {
    return post(NSApplicationDidBecomeActiveNotification, stayUnlessTerminated);
}

bool ApplicationLifecycle::postWillTerminate() {
    return post(NSApplicationWillTerminateNotification, [](Phase phase) {
        return phase != Phase::Terminated ? std::optional(Phase::Terminated) : std::nullopt;
    });
}

}  // namespace qan::lifecycle

void qan::lifecycle::testing::resetSharedLifecycle() {
    ApplicationLifecycle& lifecycle = ApplicationLifecycle::shared();
    std::lock_guard lock(lifecycle.mutex_);
    lifecycle.phase_ = ApplicationLifecycle::Phase::Launching;
}
