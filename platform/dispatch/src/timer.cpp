#include "qan/dispatch/timer.h"

#include "timer_state.h"
#include "timer_thread.h"

namespace qan::dispatch {

Timer::Timer(Queue& queue, Duration delay, Duration interval, Task callback)
    : state_(std::make_shared<internal::TimerState>(queue, delay, interval, std::move(callback))) {}

Timer::~Timer() { state_->cancel(/*wait=*/true); }

std::unique_ptr<Timer> Timer::oneShot(Duration delay, Queue& queue, Task callback) {
    auto timer = std::make_unique<Timer>(queue, delay, Duration::zero(), std::move(callback));
    timer->start();
    return timer;
}

std::unique_ptr<Timer> Timer::repeating(Duration interval, Queue& queue, Task callback) {
    auto timer = std::make_unique<Timer>(queue, interval, interval, std::move(callback));
    timer->start();
    return timer;
}

bool Timer::start() {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->started || state_->cancelled || !state_->callback) return false;
        state_->started = true;
    }
    internal::TimerThread::instance().schedule(state_,
                                               internal::TimerThread::Clock::now() + state_->delay);
    return true;
}

void Timer::cancel() { state_->cancel(/*wait=*/false); }

bool Timer::isCancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

}  // namespace qan::dispatch
