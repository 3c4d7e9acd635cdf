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
//
// A program with a UI toolkit binds the main queue to the toolkit's event loop instead:
//
//   qan::dispatch::mainLoop().bindTo([](qan::dispatch::Task t) { postToUiLoop(std::move(t)); },
//                                    std::this_thread::get_id());

#include <condition_variable>
#include <deque>
#include <functional>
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

    // Hands the main queue to another event loop: every task, also those already queued, goes
    // to `post` (which must run it later on `thread`), and isCurrent() is true on `thread`.
    // An empty `post` unbinds; later tasks queue up here again.
    using Poster = std::function<void(Task)>;
    void bindTo(Poster post, std::thread::id thread);

  private:
    bool runOne(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::thread::id runningOn_;
    bool stopRequested_ = false;
    Poster poster_;
    std::thread::id boundThread_;
};

MainLoop& mainLoop();
Queue& mainQueue();

}  // namespace qan::dispatch
