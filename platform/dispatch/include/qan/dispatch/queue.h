#pragma once
// Something that runs tasks: a serial queue, an operation queue or the main loop. Timers and
// after() take a Queue to say where their callback runs.
//
//   void log(qan::dispatch::Queue& queue) {
//       queue.async([] { std::puts("later, on the queue"); });
//   }

#include <functional>

namespace qan::dispatch {

using Task = std::function<void()>;

class Queue {
  public:
    virtual ~Queue() = default;

    // Schedules the task; returns false (and drops it) when the queue no longer takes work or
    // the task is empty.
    virtual bool async(Task task) = 0;

    // True on a thread that is running this queue's work right now.
    virtual bool isCurrent() const = 0;
};

}  // namespace qan::dispatch
