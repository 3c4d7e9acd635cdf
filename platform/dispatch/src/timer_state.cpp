#include "timer_state.h"

#include "run_task.h"
#include "timer_thread.h"

namespace qan::dispatch::internal {

bool TimerState::fire() {
    std::lock_guard lock(mutex);
    if (cancelled || finished) return false;
    if (firePending) return true;
    firePending = true;
    if (!repeats()) finished = true;
    // Posting under the lock makes cancel() wait for it: once a timer is cancelled this thread
    // no longer touches the queue, which its owner may destroy next. Queues never take a
    // timer's lock while holding their own, so this cannot deadlock.
    if (!queue->async([self = shared_from_this()] { self->runFire(); })) firePending = false;
    return true;
}

void TimerState::runFire() {
    {
        std::lock_guard lock(mutex);
        if (cancelled) {
            firePending = false;
            fireEnded.notify_all();
            return;
        }
        running = true;
        runningOn = std::this_thread::get_id();
    }
    runTask(callback);
    std::lock_guard lock(mutex);
    running = false;
    runningOn = {};
    firePending = false;
    fireEnded.notify_all();
}

void TimerState::cancel(bool wait) {
    {
        std::unique_lock lock(mutex);
        cancelled = true;
        if (wait) {
            const auto self = std::this_thread::get_id();
            fireEnded.wait(lock, [&] { return !running || runningOn == self; });
        }
    }
    TimerThread::instance().unschedule(this);
}

}  // namespace qan::dispatch::internal
