#include "qan/dispatch/main_loop.h"

#include "run_task.h"
#include "timer_thread.h"

namespace qan::dispatch {

namespace {

Task guarded(Task task) {
    return [task = std::move(task)] { internal::runTask(task); };
}

}  // namespace

bool MainLoop::async(Task task) {
    if (!task) return false;
    {
        std::lock_guard lock(mutex_);
        if (poster_) {
            // The poster is called under the lock so that tasks keep their order against a
            // concurrent bindTo().
            poster_(guarded(std::move(task)));
            return true;
        }
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

bool MainLoop::isCurrent() const {
    std::lock_guard lock(mutex_);
    const auto self = std::this_thread::get_id();
    return runningOn_ == self || (poster_ && boundThread_ == self);
}

void MainLoop::bindTo(Poster post, std::thread::id thread) {
    std::lock_guard lock(mutex_);
    poster_ = std::move(post);
    boundThread_ = poster_ ? thread : std::thread::id{};
    if (!poster_) return;
    while (!tasks_.empty()) {
        poster_(guarded(std::move(tasks_.front())));
        tasks_.pop_front();
    }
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
