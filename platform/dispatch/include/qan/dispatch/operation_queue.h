#pragma once
// A small pool that runs operations side by side, at most maxConcurrentOperationCount() at a
// time, started in the order they were added.
//
//   qan::dispatch::OperationQueue queue;
//   queue.setMaxConcurrentOperationCount(2);
//   for (auto& file : files) queue.addOperation([file] { compress(file); });
//   queue.waitUntilAllOperationsAreFinished();
//
// Threads are made as needed, up to the limit, and joined by the destructor, which first lets
// every added operation run. An operation must not destroy the queue it runs on.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "qan/dispatch/queue.h"

namespace qan::dispatch {

class OperationQueue final : public Queue {
  public:
    OperationQueue();
    ~OperationQueue() override;
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    // False when the operation is empty or the queue is being destroyed.
    bool addOperation(Task operation);
    bool async(Task task) override { return addOperation(std::move(task)); }

    // n < 1 restores the default, the number of hardware threads.
    void setMaxConcurrentOperationCount(int n);
    int maxConcurrentOperationCount() const;

    // Blocks until every operation added so far, and any they add, has finished. Called from an
    // operation of this queue it does not wait for that operation itself.
    void waitUntilAllOperationsAreFinished();

    // Operations waiting or running.
    std::size_t operationCount() const;

    bool isCurrent() const override;

  private:
    void work();
    static int defaultMaxConcurrent();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Task> pending_;
    std::vector<std::thread> workers_;
    std::vector<std::thread::id> runningOn_;
    int max_;
    bool stopping_ = false;
};

}  // namespace qan::dispatch
