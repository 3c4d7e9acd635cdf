#pragma once
// The one process-wide thread that waits for timers to come due and posts their fires to
// their queues. It is made on first use and lives until the process ends, so timers may be
// used from static objects too.

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "timer_state.h"

namespace qan::dispatch::internal {

class TimerThread {
  public:
    using Clock = std::chrono::steady_clock;

    static TimerThread& instance();

    void schedule(std::shared_ptr<TimerState> timer, Clock::time_point due);
    void unschedule(const TimerState* timer);

    // Fires every timer due by `now` on the calling thread.
    void fireDue(Clock::time_point now);

  private:
    TimerThread();
    void loop();
    // Takes the timers due by `now` out of the schedule; the caller holds the lock.
    std::multimap<Clock::time_point, std::shared_ptr<TimerState>> takeDue(Clock::time_point now);
    void fireAll(std::multimap<Clock::time_point, std::shared_ptr<TimerState>> due,
                 Clock::time_point now);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<Clock::time_point, std::shared_ptr<TimerState>> schedule_;
    std::thread thread_;
};

}  // namespace qan::dispatch::internal
