#pragma once
// Waits for one engine process to end and tells its owner, at most once.
//
//   auto monitor = std::make_unique<EngineAppMonitor>(pid);
//   monitor->startMonitoring([](bool exited) { if (exited) engineGone(); });
//   monitor->stopMonitoring();   // ends the wait; the callback is then never called
//
// The wait runs on the monitor's own thread over a pidfd. The callback runs on that thread
// with true when the process ended, false when the wait could not be set up or failed.

#include <atomic>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <thread>

namespace servalo::engine {

class EngineAppMonitor {
  public:
    using ExitCallback = std::function<void(bool exited)>;

    explicit EngineAppMonitor(pid_t pid);
    ~EngineAppMonitor();
    EngineAppMonitor(const EngineAppMonitor&) = delete;
    EngineAppMonitor& operator=(const EngineAppMonitor&) = delete;

    // False when already started.
    bool startMonitoring(ExitCallback callback);
    void stopMonitoring();
    bool isMonitoring() const;
    pid_t targetPid() const { return targetPid_; }

    struct State;

  private:
    pid_t targetPid_;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace servalo::engine
