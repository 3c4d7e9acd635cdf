#pragma once
// A one-shot load time-out: calls back with the sender when loading takes too long.
//
//   auto timeout = std::make_unique<QANLoadTimeoutManager>(15.0, page,
//       [](const std::shared_ptr<void>& sender) { showErrorPage(sender); });
//   timeout->start();       // again: restarts from now
//   timeout->cancel();      // loading finished in time
//
// The timer runs on the main queue, and start, cancel and the callback are called there, so
// they never race. The sender is held weakly; the callback gets none when it has gone.
// Destroying the manager cancels its timer.

#include <functional>
#include <memory>

#include "qan/dispatch/timer.h"

namespace qan::dispatch {
class Queue;
}

class QANLoadTimeoutManager {
  public:
    using TimeoutCallback = std::function<void(const std::shared_ptr<void>& sender)>;
    static constexpr double kDefaultTimeout = 15.0;

    QANLoadTimeoutManager();
    QANLoadTimeoutManager(double timeoutInterval, std::weak_ptr<void> sender,
                          TimeoutCallback callback, qan::dispatch::Queue* queue = nullptr);
    ~QANLoadTimeoutManager();
    QANLoadTimeoutManager(const QANLoadTimeoutManager&) = delete;
    QANLoadTimeoutManager& operator=(const QANLoadTimeoutManager&) = delete;

    void start();
    void restart() { start(); }
    void cancel();
    // Cancels and handles the time-out at once.
    void fireTimeout();

    double timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
    void setSender(std::weak_ptr<void> sender) { sender_ = std::move(sender); }
    void setTimeoutCallback(TimeoutCallback callback) { callback_ = std::move(callback); }
    bool isRunning() const { return running_; }
    bool hasTimer() const { return timer_ != nullptr; }

  private:
    void handleTimeout();

    double timeoutInterval_ = kDefaultTimeout;
    std::weak_ptr<void> sender_;
    TimeoutCallback callback_;
    qan::dispatch::Queue* queue_;
    bool running_ = false;
    std::unique_ptr<qan::dispatch::Timer> timer_;
};
