#pragma once
// One worker thread running tasks one at a time, in the order they were given.
//
//   qan::dispatch::SerialQueue queue("tarn.flush");
//   queue.async([] { flush(); });
//   int n = 0;
//   queue.sync([&] { n = pending(); });   // waits until the task has run
//
// The destructor runs what is still queued, then joins the worker. A task must not destroy
// the queue it runs on.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "qan/dispatch/queue.h"

namespace qan::dispatch {

class SerialQueue final : public Queue {
  public:
    explicit SerialQueue(std::string label = {});
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    bool async(Task task) override;

    // Runs the task on the queue and returns when it has run. Called from a task of this very
    // queue it runs the task in place, since waiting for itself could never end.
    void sync(const Task& task);

    bool isCurrent() const override;
    const std::string& label() const { return label_; }

  private:
    void work();

    const std::string label_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    bool drained_ = false;  // the worker has returned; nothing more would run
    std::thread worker_;
};

}  // namespace qan::dispatch
