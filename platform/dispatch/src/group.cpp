#include "qan/dispatch/group.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "run_task.h"

namespace qan::dispatch {

namespace internal {

struct GroupState {
    struct Waiting {
        Queue* queue;
        Task task;
    };

    void enter() {
        std::lock_guard lock(mutex);
        ++members;
    }

    bool leave() {
        std::vector<Waiting> due;
        {
            std::lock_guard lock(mutex);
            if (members == 0) return false;
            if (--members > 0) return true;
            due.swap(waiting);
        }
        emptied.notify_all();
        post(due);
        return true;
    }

    void notify(Queue& queue, Task task) {
        std::vector<Waiting> due;
        {
            std::lock_guard lock(mutex);
            if (members > 0) {
                waiting.push_back({&queue, std::move(task)});
                return;
            }
        }
        due.push_back({&queue, std::move(task)});
        post(due);
    }

    // Posting happens outside the lock: a queue that runs tasks in place must not find the
    // group locked.
    static void post(std::vector<Waiting>& due) {
        for (auto& entry : due) entry.queue->async(std::move(entry.task));
    }

    std::mutex mutex;
    std::condition_variable emptied;
    std::size_t members = 0;
    std::vector<Waiting> waiting;
};

}  // namespace internal

Group::Group() : state_(std::make_shared<internal::GroupState>()) {}

Group::~Group() = default;

void Group::enter() { state_->enter(); }

bool Group::leave() { return state_->leave(); }

void Group::notify(Queue& queue, Task task) {
    if (task) state_->notify(queue, std::move(task));
}

void Group::wait() {
    std::unique_lock lock(state_->mutex);
    state_->emptied.wait(lock, [this] { return state_->members == 0; });
}

bool Group::wait(Duration timeout) {
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    // A timeout past the clock's range means no timeout; adding it would overflow.
    if (timeout >= Clock::time_point::max() - now) {
        wait();
        return true;
    }
    std::unique_lock lock(state_->mutex);
    return state_->emptied.wait_until(lock, now + timeout, [this] { return state_->members == 0; });
}

bool async(Group& group, Queue& queue, Task task) {
    if (!task) return false;
    auto state = group.state_;
    state->enter();
    const bool queued = queue.async([state, task = std::move(task)] {
        internal::runTask(task);
        state->leave();
    });
    if (!queued) state->leave();
    return queued;
}

}  // namespace qan::dispatch
