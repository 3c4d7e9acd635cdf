#pragma once
// The shared state of one timer (or one after() call), held by its owner, the timer thread's
// schedule and any fire that has been posted to the target queue.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "qan/dispatch/timer.h"

namespace qan::dispatch::internal {

struct TimerState : std::enable_shared_from_this<TimerState> {
    TimerState(Queue& target, Duration firstDelay, Duration repeatInterval, Task task)
        : queue(&target),
          delay(firstDelay < Duration::zero() ? Duration::zero() : firstDelay),
          interval(repeatInterval < Duration::zero() ? Duration::zero() : repeatInterval),
          callback(std::move(task)) {}

    bool repeats() const { return interval > Duration::zero(); }

    // Called by the timer thread when the timer is due: posts one fire to the queue unless one
    // is already waiting or running there (ticks coalesce). Returns false when the timer is
    // over and must not be rescheduled.
    bool fire();

    // Runs on the target queue.
    void runFire();

    // Stops future fires; with `wait`, also waits for a fire running on another thread.
    void cancel(bool wait);

    Queue* const queue;
    const Duration delay;
    const Duration interval;
    const Task callback;  // never changed after construction, so it is called without the lock

    std::mutex mutex;
    std::condition_variable fireEnded;
    bool started = false;
    bool cancelled = false;
    bool finished = false;     // a one-shot timer that has fired
    bool firePending = false;  // posted to the queue, not finished yet
    bool running = false;
    std::thread::id runningOn;
};

}  // namespace qan::dispatch::internal
