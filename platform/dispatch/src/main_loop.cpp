#include "qan/dispatch/main_loop.h"

#include "run_task.h"
#include "timer_thread.h"

namespace qan::dispatch {

bool MainLoop::async(Task task) {
    if (!task) return false;
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

bool MainLoop::isCurrent() const {
    std::lock_guard lock(mutex_);
    return runningOn_ == std::this_thread::get_id();
}

bool MainLoop::runOne(std::unique_lock<std::mutex>& lock) {
    if (tasks_.empty()) return false;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    internal::runTask(task);
    task = nullptr;
    lock.lock();
    return true;
}

void MainLoop::run() {
    std::unique_lock lock(mutex_);
    const auto outer = runningOn_;
    runningOn_ = std::this_thread::get_id();
    while (!stopRequested_) {
        if (!runOne(lock)) wake_.wait(lock, [this] { return stopRequested_ || !tasks_.empty(); });
    }
    stopRequested_ = false;
    runningOn_ = outer;
}

void MainLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
}

void MainLoop::runUntilIdle() {
    internal::TimerThread::instance().fireDue(internal::TimerThread::Clock::now());
    std::unique_lock lock(mutex_);
    const auto outer = runningOn_;
    runningOn_ = std::this_thread::get_id();
    while (runOne(lock)) {
    }
    runningOn_ = outer;
}

MainLoop& mainLoop() {
    static MainLoop* const loop = new MainLoop;
    return *loop;
}

Queue& mainQueue() { return mainLoop(); }

}  // namespace qan::dispatch
