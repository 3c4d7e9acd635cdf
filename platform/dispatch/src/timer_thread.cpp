#include "timer_thread.h"

namespace qan::dispatch::internal {

TimerThread& TimerThread::instance() {
    // Never destroyed: timers owned by static objects may still be cancelled during exit.
    static TimerThread* const thread = new TimerThread;
    return *thread;
}

TimerThread::TimerThread() : thread_([this] { loop(); }) {}

void TimerThread::schedule(std::shared_ptr<TimerState> timer, Clock::time_point due) {
    {
        std::lock_guard lock(mutex_);
        schedule_.emplace(due, std::move(timer));
    }
    changed_.notify_one();
}

void TimerThread::unschedule(const TimerState* timer) {
    std::shared_ptr<TimerState> keep;  // released outside the lock: it may own the last callback
    std::lock_guard lock(mutex_);
    for (auto it = schedule_.begin(); it != schedule_.end();) {
        if (it->second.get() == timer) {
            keep = std::move(it->second);
            it = schedule_.erase(it);
        } else {
            ++it;
        }
    }
}

std::multimap<TimerThread::Clock::time_point, std::shared_ptr<TimerState>> TimerThread::takeDue(
    Clock::time_point now) {
    std::multimap<Clock::time_point, std::shared_ptr<TimerState>> due;
    const auto end = schedule_.upper_bound(now);
    for (auto it = schedule_.begin(); it != end;) {
        auto node = schedule_.extract(it++);
        due.insert(std::move(node));
    }
    return due;
}

void TimerThread::fireAll(std::multimap<Clock::time_point, std::shared_ptr<TimerState>> due,
                          Clock::time_point now) {
    for (auto& [when, timer] : due) {
        if (!timer->fire() || !timer->repeats()) continue;
        // A repeating timer that fell behind skips the ticks it missed.
        auto next = when + timer->interval;
        if (next <= now) next = now + timer->interval;
        schedule(timer, next);
    }
}

void TimerThread::fireDue(Clock::time_point now) {
    std::multimap<Clock::time_point, std::shared_ptr<TimerState>> due;
    {
        std::lock_guard lock(mutex_);
        due = takeDue(now);
    }
    fireAll(std::move(due), now);
}

void TimerThread::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (schedule_.empty()) {
            changed_.wait(lock);
            continue;
        }
        const auto next = schedule_.begin()->first;
        if (Clock::now() < next) {
            changed_.wait_until(lock, next);
            continue;
        }
        const auto now = Clock::now();
        auto due = takeDue(now);
        lock.unlock();
        fireAll(std::move(due), now);
        lock.lock();
    }
}

}  // namespace qan::dispatch::internal
