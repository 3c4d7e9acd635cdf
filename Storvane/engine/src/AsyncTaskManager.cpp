#include "StorvaneEngine/AsyncTaskManager.h"

#include <atomic>

#include "StoreLog.h"

namespace {
constexpr const char* kTag = "AsyncTaskManager";
}

AsyncTaskManager& AsyncTaskManager::sharedInstance() {
    static AsyncTaskManager* manager = new AsyncTaskManager();  // outlives every late callback
    return *manager;
}

AsyncTaskManager::AsyncTaskManager() = default;
AsyncTaskManager::~AsyncTaskManager() = default;

void AsyncTaskManager::addTask(std::shared_ptr<AsyncTask> task, std::function<void()> completion) {
    if (!task) return;
    queue_.sync([&] {
        const std::string identifier = task->taskIdentifier();
        if (entries_.count(identifier) != 0) {
            STORE_LOG_WARN(kTag, "[AsyncTaskManager] task %@ already added", identifier.c_str());
            return;
        }
        entries_[identifier] = Entry{std::move(task), std::move(completion), {}, false, false};
        order_.push_back(identifier);
    });
}

void AsyncTaskManager::addTaskDependencySequentiallyWithIdentifiers(
    const std::vector<std::string>& identifiers) {
    queue_.sync([&] {
        const std::string* previous = nullptr;
        for (const std::string& identifier : identifiers) {
            auto entry = entries_.find(identifier);
            if (entry == entries_.end()) {
                STORE_LOG_WARN(kTag, "[AsyncTaskManager] unknown task %@ in a dependency chain",
                               identifier.c_str());
                continue;
            }
            if (previous) entry->second.waitsFor.insert(*previous);
            previous = &entry->first;
        }
    });
}

void AsyncTaskManager::startAllTasks() {
    queue_.async([this] {
        running_ = true;
        startReadyTasks();
    });
}

std::vector<std::string> AsyncTaskManager::finishedTaskIdentifiers() {
    std::vector<std::string> finished;
    queue_.sync([&] { finished = finishedOrder_; });
    return finished;
}

void AsyncTaskManager::startReadyTasks() {
    if (!running_) return;
    for (const std::string& identifier : order_) {
        Entry& entry = entries_.at(identifier);
        if (entry.started) continue;
        bool ready = true;
        for (const std::string& other : entry.waitsFor) {
            const auto found = entries_.find(other);
            if (found != entries_.end() && !found->second.finished) ready = false;
        }
        if (!ready) continue;
        entry.started = true;
        STORE_LOG_INFO(kTag, "[AsyncTaskManager] start %@ (%@)", entry.task->taskName().c_str(),
                       identifier.c_str());
        auto called = std::make_shared<std::atomic<bool>>(false);
        entry.task->executeTask([this, identifier, called] {
            if (called->exchange(true)) return;  // a second call changes nothing
            queue_.async([this, identifier] { finish(identifier); });
        });
    }
}

void AsyncTaskManager::finish(const std::string& identifier) {
    Entry& entry = entries_.at(identifier);
    entry.finished = true;
    finishedOrder_.push_back(identifier);
    STORE_LOG_INFO(kTag, "[AsyncTaskManager] finish %@ (%@)", entry.task->taskName().c_str(),
                   identifier.c_str());
    if (entry.completion) entry.completion();
    startReadyTasks();
}
