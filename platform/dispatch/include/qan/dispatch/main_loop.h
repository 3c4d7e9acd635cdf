#pragma once
// The main loop of a program without a UI, and the main queue bound to it.
//
//   int main() {
//       auto& loop = qan::dispatch::mainLoop();
//       qan::dispatch::after(1s, qan::dispatch::mainQueue(), [&] { loop.stop(); });
//       loop.run();                        // runs main-queue tasks until stop()
//   }
//
//   // in a test:
//   qan::dispatch::after(0ms, qan::dispatch::mainQueue(), [&] { fired = true; });
//   qan::dispatch::mainLoop().runUntilIdle();   // fired is now true
//
// Tasks posted to the main queue run only inside run() or runUntilIdle(), on the thread that
// calls them. The process-wide loop is never destroyed, so a task may be posted to it at any
// time, also during exit.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "qan/dispatch/queue.h"

namespace qan::dispatch {

class MainLoop final : public Queue {
  public:
    MainLoop() = default;
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    bool async(Task task) override;
    bool isCurrent() const override;

    // Runs tasks as they come until stop(). A stop() that came before run() makes the next
    // run() return at once.
    void run();
    // Thread-safe; the running task finishes first.
    void stop();

    // Runs every task already queued and every timer already due, then what those tasks post
    // in turn, and returns once nothing is left to run now. It does not wait for timers that
    // are due later.
    void runUntilIdle();

  private:
    bool runOne(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::thread::id runningOn_;
    bool stopRequested_ = false;
};

MainLoop& mainLoop();
Queue& mainQueue();

}  // namespace qan::dispatch
