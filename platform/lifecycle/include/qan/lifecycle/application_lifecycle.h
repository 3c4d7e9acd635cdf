#pragma once
// Posts the lifecycle notifications of the running program.
//
//   int main() {
//       auto& lifecycle = qan::lifecycle::ApplicationLifecycle::shared();
//       setUp();
//       lifecycle.postDidFinishLaunching();
//       lifecycle.postWillBecomeActive();
//       lifecycle.postDidBecomeActive();
//       qan::dispatch::mainLoop().run();
//       lifecycle.postWillTerminate();
//   }
//
// Launching finishes once and termination comes once: a repeated post is refused, and so is
// everything after termination, since observers release their resources on it and must not
// be woken again. Delivery is synchronous, on the calling thread (see NotificationCenter).

#include <mutex>
#include <optional>

#include "qan/notify/notification_center.h"

namespace qan::lifecycle::testing {
void resetSharedLifecycle();
}

namespace qan::lifecycle {

class ApplicationLifecycle {
  public:
    explicit ApplicationLifecycle(notify::NotificationCenter& center);
    ApplicationLifecycle(const ApplicationLifecycle&) = delete;
    ApplicationLifecycle& operator=(const ApplicationLifecycle&) = delete;

    // Posts on the default notification centre; never destroyed.
    static ApplicationLifecycle& shared();

    // Each returns whether the notification was posted.
    bool postDidFinishLaunching();
    bool postWillBecomeActive();
    bool postDidBecomeActive();
    bool postWillTerminate();

  private:
    friend void testing::resetSharedLifecycle();

    enum class Phase { Launching, Running, Terminated };
    // `advance` gives the phase after the event, or nothing when the event is refused in the
    // current phase. The notification is posted outside the lock.
    bool post(const char* name, std::optional<Phase> (*advance)(Phase));
    static std::optional<Phase> stayUnlessTerminated(Phase phase);

    notify::NotificationCenter& center_;
    std::mutex mutex_;
    Phase phase_ = Phase::Launching;
};

}  // namespace qan::lifecycle
