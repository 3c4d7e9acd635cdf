#pragma once
// Start-up tasks run in a declared order: each task may wait for others, and tasks that wait
// for nothing run beside each other.
//
//   auto& manager = AsyncTaskManager::sharedInstance();
//   manager.addTask(check, [] { EngineModule::sharedInstance().setCanStartEngine(true); });
//   manager.addTask(android);
//   manager.addTask(windows);
//   manager.addTaskDependencySequentiallyWithIdentifiers(
//       {check->taskIdentifier(), android->taskIdentifier(), windows->taskIdentifier()});
//   manager.startAllTasks();
//
// A task starts once every task it waits for has finished; its completion runs right after it
// finished, before the tasks that wait for it start. Start and end of every task are logged
// ("[AsyncTaskManager] start %@ (%@)", "[AsyncTaskManager] finish %@ (%@)"). The bookkeeping
// and the tasks' execute calls run on the manager's serial queue; a task may call its done
// callback later from any thread, exactly once. Any thread may add and start.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qan/dispatch/serial_queue.h"

class AsyncTask {
  public:
    using Done = std::function<void()>;

    virtual ~AsyncTask() = default;
    virtual std::string taskIdentifier() const = 0;
    // A short name for the log.
    virtual std::string taskName() const = 0;
    virtual void executeTask(Done done) = 0;
};

class AsyncTaskManager {
  public:
    static AsyncTaskManager& sharedInstance();

    AsyncTaskManager();
    ~AsyncTaskManager();
    AsyncTaskManager(const AsyncTaskManager&) = delete;
    AsyncTaskManager& operator=(const AsyncTaskManager&) = delete;

    // A task whose identifier is already known is refused with a warning.
    void addTask(std::shared_ptr<AsyncTask> task, std::function<void()> completion = {});
    // Each task waits for the one before it. Unknown identifiers are skipped with a warning.
    void addTaskDependencySequentiallyWithIdentifiers(const std::vector<std::string>& identifiers);
    void startAllTasks();

    // Identifiers in the order their tasks finished.
    std::vector<std::string> finishedTaskIdentifiers();

  private:
    struct Entry {
        std::shared_ptr<AsyncTask> task;
        std::function<void()> completion;
        std::set<std::string> waitsFor;
        bool started = false;
        bool finished = false;
    };

    void startReadyTasks();                      // on queue_
    void finish(const std::string& identifier);  // on queue_

    std::map<std::string, Entry> entries_;
    std::vector<std::string> order_;  // identifiers as added
    std::vector<std::string> finishedOrder_;
    bool running_ = false;
    qan::dispatch::SerialQueue queue_{"com.velmora.qanmac.asynctask"};
};
