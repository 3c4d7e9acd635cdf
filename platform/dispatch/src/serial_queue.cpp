#include "qan/dispatch/serial_queue.h"

#include "run_task.h"

namespace qan::dispatch {

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label)), worker_([this] { work(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

bool SerialQueue::async(Task task) {
    if (!task) return false;
    {
        std::lock_guard lock(mutex_);
        if (drained_) return false;
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

void SerialQueue::sync(const Task& task) {
    if (!task) return;
    if (isCurrent()) {
        internal::runTask(task);
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    async([&] {
        internal::runTask(task);
        std::lock_guard lock(doneMutex);
        done = true;
        doneChanged.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneChanged.wait(lock, [&] { return done; });
}

bool SerialQueue::isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }

void SerialQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        // Drains what is queued before honouring the stop, so nothing given to the queue is lost.
        if (tasks_.empty()) {
            drained_ = true;
            return;
        }
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        internal::runTask(task);
        task = nullptr;  // captured state dies on the queue, not under the lock
        lock.lock();
    }
}

}  // namespace qan::dispatch
