#pragma once
// A one-shot or repeating timer whose callback runs on a queue.
//
//   using namespace std::chrono_literals;
//   auto flush = qan::dispatch::Timer::repeating(15min, queue, [] { flushLogs(); });
//   auto alarm = qan::dispatch::Timer::oneShot(5s, qan::dispatch::mainQueue(), [] { ring(); });
//   alarm->cancel();           // the callback will not start any more
//   flush.reset();             // cancels, and waits for a callback that is running right now
//
// cancel() may be called from any thread, also from inside the callback. The destructor
// cancels and waits for a running callback, except from inside that callback. When a
// repeating timer falls behind, missed ticks are dropped rather than queued up. The queue
// must outlive the timer. Timers are driven by one process-wide timer thread, which lives
// until the process ends.

#include <chrono>
#include <memory>

#include "qan/dispatch/queue.h"

namespace qan::dispatch {

using Duration = std::chrono::nanoseconds;

namespace internal {
struct TimerState;
}

class Timer {
  public:
    // Not started yet; interval zero makes a one-shot timer. Negative durations count as zero.
    Timer(Queue& queue, Duration delay, Duration interval, Task callback);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Already armed: the first fire is `delay` (`interval`) from now, and start() is not needed.
    static std::unique_ptr<Timer> oneShot(Duration delay, Queue& queue, Task callback);
    static std::unique_ptr<Timer> repeating(Duration interval, Queue& queue, Task callback);

    // Arms the timer: the first fire is `delay` from now. False when already started, cancelled
    // or without a callback.
    bool start();
    void cancel();
    bool isCancelled() const;

  private:
    std::shared_ptr<internal::TimerState> state_;
};

}  // namespace qan::dispatch
