#pragma once
// Keeps the context-menu host running in the background while the feature is on: asks for it
// at the service's start and whenever the store's bundle path, the screen lock or the feature
// switch changes, then asks again every 5 seconds, at most 6 times, in case it has not come up.
//
//   servalo::helpers::QANContextMenuLauncher::sharedLauncher(environment).start();
//
// All work runs on the main queue; asking is cheap when the host already runs.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Servalo/Helpers/Subscription.h"

namespace servalo::helpers {

inline constexpr const char* QANMainAppBundlePathDidUpdateNotification =
    "QANMainAppBundlePathDidUpdateNotification";
inline constexpr const char* QANContextMenuFeatureChangedNotification =
    "QANContextMenuFeatureChangedNotification";
inline constexpr const char* kScreenIsUnlockedNotification = "com.apple.screenIsUnlocked";
inline constexpr const char* kScreenIsLockedNotification = "com.apple.screenIsLocked";

class QANContextMenuLauncher {
  public:
    // A running repeating timer; dropping it stops the ticks.
    using TimerHandle = std::shared_ptr<void>;

    struct Environment {
        // The context-menu process control: the switch, and the background start that does
        // nothing when the host already runs.
        std::function<bool()> isFeatureEnabled;
        std::function<void()> ensureBackgroundRunning;
        std::function<void(std::function<void()>)> onMain;
        std::function<TimerHandle(std::chrono::seconds period, std::function<void()> tick)>
            scheduleRepeating;
        // Observes a distributed notification by name (the screen lock from logind where it can).
        std::function<Subscription(const char* name, std::function<void()>)> observe;
    };

    static constexpr std::chrono::seconds kRetryPeriod{5};
    static constexpr uint64_t kAttemptLimit = 7;  // a retry runs while the new count is below

    // The environment counts on the first call only.
    static QANContextMenuLauncher& sharedLauncher(Environment environment);
    explicit QANContextMenuLauncher(Environment environment);

    void start();
    void bootstrap();
    uint64_t attempts() const { return attempts_; }
    bool isRetrying() const { return retryTimer_ != nullptr; }

  private:
    void bootstrapOnMain();
    void retry();

    Environment env_;
    TimerHandle retryTimer_;
    uint64_t attempts_ = 0;
    std::vector<Subscription> observers_;
};

}  // namespace servalo::helpers
