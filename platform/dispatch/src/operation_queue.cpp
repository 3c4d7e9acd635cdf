#include "qan/dispatch/operation_queue.h"

#include <algorithm>

#include "run_task.h"

namespace qan::dispatch {

int OperationQueue::defaultMaxConcurrent() {
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

OperationQueue::OperationQueue() : max_(defaultMaxConcurrent()) {}

OperationQueue::~OperationQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // No worker is added once stopping_ is set, so the list is stable from here on.
    for (auto& worker : workers_) worker.join();
}

bool OperationQueue::addOperation(Task operation) {
    if (!operation) return false;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        pending_.push_back(std::move(operation));
        const std::size_t demand = runningOn_.size() + pending_.size();
        if (workers_.size() < static_cast<std::size_t>(max_) && workers_.size() < demand)
            workers_.emplace_back([this] { work(); });
    }
    wake_.notify_one();
    return true;
}

void OperationQueue::setMaxConcurrentOperationCount(int n) {
    {
        std::lock_guard lock(mutex_);
        max_ = n < 1 ? defaultMaxConcurrent() : n;
        const std::size_t demand = runningOn_.size() + pending_.size();
        while (!stopping_ && workers_.size() < static_cast<std::size_t>(max_) &&
               workers_.size() < demand)
            workers_.emplace_back([this] { work(); });
    }
    wake_.notify_all();
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(mutex_);
    return max_;
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] {
        const auto mine = std::count(runningOn_.begin(), runningOn_.end(), self);
        return pending_.empty() && runningOn_.size() == static_cast<std::size_t>(mine);
    });
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size() + runningOn_.size();
}

bool OperationQueue::isCurrent() const {
    std::lock_guard lock(mutex_);
    return std::find(runningOn_.begin(), runningOn_.end(), std::this_thread::get_id()) !=
           runningOn_.end();
}

void OperationQueue::work() {
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] {
            return (stopping_ && pending_.empty()) ||
                   (!pending_.empty() && runningOn_.size() < static_cast<std::size_t>(max_));
        });
        if (pending_.empty()) return;
        Task operation = std::move(pending_.front());
        pending_.pop_front();
        runningOn_.push_back(self);
        lock.unlock();
        internal::runTask(operation);
        operation = nullptr;
        lock.lock();
        runningOn_.erase(std::find(runningOn_.begin(), runningOn_.end(), self));
        // A freed slot may let a waiting worker start; waiters may now see the queue idle.
        wake_.notify_all();
        idle_.notify_all();
    }
}

}  // namespace qan::dispatch
