#pragma once
// Judges the Android engine's liveness from its heartbeats: after long silence it pings the
// engine directly and, without a pong, has the store warn the user and ends the engine and
// every shortcut process.
//
//   EngineHeartBeatMonitor monitor(hooks, {.checkIntervalSeconds = 5, .timeoutSeconds = 75});
//   monitor.startMonitoring();                    // checks on a timer of its own queue
//   monitor.updateLastHeartbeatTime(nowSeconds);  // each heartbeat (any thread)
//   monitor.deliverPong(true);                    // an "enginePong" arrived (any thread)
//
// The checks, pings and the dialog pause run on the monitor's own serial queue, which blocks
// in them; heartbeats and pongs come from other threads, so the liveness state is atomic.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace qan::dispatch {
class SerialQueue;
class Timer;
}  // namespace qan::dispatch

namespace servalo::engine {

struct HeartBeatSettings {
    int32_t checkIntervalSeconds = 5;
    int32_t timeoutSeconds = 75;
};

// Stored values that are zero or negative fall back to the defaults: a check timer must never
// run at a zero period and a zero threshold would kill a healthy engine.
HeartBeatSettings sanitisedHeartBeatSettings(int32_t checkInterval, int32_t timeout);

struct HeartBeatHooks {
    // Seconds of the monotonic clock.
    std::function<double()> now;
    // Writes the ping request straight to the engine's connection; unset while there is no
    // message centre, which counts the engine as not alive.
    std::function<void(const std::string& requestBytes)> sendPing;
    // At least one shortcut process is connected.
    std::function<bool()> hasShortcutProcesses;
    // Asks the store to show the engine-exit dialog (starting it hidden when needed).
    std::function<void()> showEngineExitDialog;
    std::function<void()> quitEngineAndAllShortCutProcess;
    // The message handler's first-heartbeat flag is set again.
    std::function<void()> resetFirstHeartBeat;
    // Blocking pause on the monitor's queue before the kill, so the user can read the dialog.
    std::function<void(std::chrono::milliseconds)> pause;
    std::chrono::milliseconds pongWait{3000};
    std::chrono::milliseconds dialogPause{6000};
};

class EngineHeartBeatMonitor {
  public:
    enum class TimeoutState : int64_t { Normal = 0, Once = 1, Twice = 2 };

    EngineHeartBeatMonitor(HeartBeatHooks hooks, HeartBeatSettings settings);
    ~EngineHeartBeatMonitor();
    EngineHeartBeatMonitor(const EngineHeartBeatMonitor&) = delete;
    EngineHeartBeatMonitor& operator=(const EngineHeartBeatMonitor&) = delete;

    // Starts the repeating check; a second call while monitoring does nothing.
    void startMonitoring();
    // Stops the checks and waits for a running one to end.
    void stopMonitoring();
    bool isMonitoring() const { return isMonitoring_.load(); }

    // A time above 0 also resets the time-out state; -1 means no engine to watch.
    void updateLastHeartbeatTime(double seconds);
    double lastHeartbeatTime() const { return lastHeartbeatTime_.load(); }
    TimeoutState timeoutState() const { return timeoutState_.load(); }
    // The engine's last connection ended: no checks until its next run sends a heartbeat.
    void onConnectionDidDisconnect(const std::string& processType, bool isLastDisconnected);

    // Hands a pong to a waiting ping; exactly one side takes the waiting callback.
    void deliverPong(bool alive);
    bool isPingWaiting() const;

    // One check, as the timer runs it; blocks during a ping and a shut-down.
    void runCheck();
    // Pings the engine and waits for its pong; true when the engine answered.
    bool judgeEngineStatusBySendMessage();

  private:
    void shutDownEngine();

    HeartBeatHooks hooks_;
    HeartBeatSettings settings_;
    std::atomic<bool> isMonitoring_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<double> lastHeartbeatTime_{-1};
    std::atomic<TimeoutState> timeoutState_{TimeoutState::Normal};

    struct PingSlot;
    std::shared_ptr<PingSlot> pingSlot_;
    std::unique_ptr<qan::dispatch::SerialQueue> queue_;
    std::unique_ptr<qan::dispatch::Timer> timer_;
};

}  // namespace servalo::engine
