#pragma once
// Starts the store hidden in the background each time the screen locks, unless the public
// store's "openLaunchMarketTimer" (default true) was off when it started, or in a debug build.
//
//   servalo::helpers::QANMacLaunchTimer::instance(environment).start();

#include <functional>

#include "Servalo/Helpers/Subscription.h"
#include "Servalo/PublicKeyValueStore.h"

namespace servalo::helpers {

inline constexpr const char* kOpenLaunchMarketTimerKey = "openLaunchMarketTimer";

class QANMacLaunchTimer {
  public:
    struct Environment {
        PublicKeyValueStore* store = nullptr;
        bool debugBuild = false;
        // Observes the screen locking; the callback runs on the main queue.
        std::function<Subscription(std::function<void()>)> observeScreenLocked;
        // Starts the store hidden with "--runBackground"; nothing when it runs, is being
        // started or is missing.
        std::function<void()> launchStoreInBackground;
    };

    // The environment counts on the first call only.
    static QANMacLaunchTimer& instance(Environment environment);
    explicit QANMacLaunchTimer(Environment environment);
    ~QANMacLaunchTimer();

    void start();
    void cancel();
    bool enableTimer() const { return enableTimer_; }
    bool isObserving() const { return screenLockedObserver_ != nullptr; }

  private:
    Environment env_;
    bool enableTimer_ = false;
    Subscription screenLockedObserver_;
};

}  // namespace servalo::helpers
