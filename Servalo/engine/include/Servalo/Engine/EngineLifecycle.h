#pragma once
// What follows once a message for an engine is queued: the engine's queue opens when the
// engine reports ready, a connected engine gets 60 seconds to do so, the store's start results
// and the engines' failure events become error answers for the waiting requesters, engine
// exits are reported to the store, and a Windows engine that died behind a still-open socket
// is recovered.
//
//   EngineLifecycle life(ports, state, {.timerQueue = &qan::dispatch::mainQueue()});
//   life.engineRegistered("engine", pid, /*readyAtRegistration=*/false);   // timer + exit watch
//   life.handleLifeEvent(broadcast, "engine");                              // before fan-out

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>

#include <nlohmann/json.hpp>

#include "Servalo/Engine/EngineAppMonitor.h"
#include "Servalo/Engine/EngineErrorCodes.h"
#include "Servalo/Engine/EnginePorts.h"
#include "Servalo/Engine/EngineState.h"

namespace qan::dispatch {
class Queue;
class Timer;
}  // namespace qan::dispatch

namespace servalo::engine {

// The error code that a store start result `ret` clears the engine's queue with; none for a
// start under way (0 and unlisted values) and for "already running" (-6).
std::optional<int64_t> queueErrorForStartResult(const std::string& ret);

struct EngineLifecycleOptions {
    qan::dispatch::Queue* timerQueue = nullptr;  // start timers and recovery; required
    std::chrono::milliseconds startTimeout{60000};
    // Force-terminates the engine's application ("com.velmora.qanmac.engine" or
    // "com.velmora.qanmac.wine.engine").
    std::function<void(const std::string& bundleId)> forceQuitRunningApp;
    // The engine's process ended (posted as a connection change with "isConnected" false).
    std::function<void(const std::string& role)> engineProcessEnded;
};

class EngineLifecycle {
  public:
    using Message = nlohmann::json;

    EngineLifecycle(EnginePorts ports, EngineState& state, EngineLifecycleOptions options);
    ~EngineLifecycle();
    EngineLifecycle(const EngineLifecycle&) = delete;
    EngineLifecycle& operator=(const EngineLifecycle&) = delete;

    // An engine role registered: start timer (unless ready already) and process-exit watch.
    void engineRegistered(const std::string& role, pid_t pid, bool readyAtRegistration);
    void startStartTimer(const std::string& role);
    void stopStartTimer(const std::string& role);
    void handleStartTimeout(const std::string& role);
    bool isStarting(const std::string& role) const;

    void handleEngineTypeIsReady(bool ready, const std::string& role);
    // A life broadcast ("engineIsReady", "engineIsQuitting", "startEngineResult",
    // "engineFailed", "engineProcessExit") about `engineRole`. Returns the body to fan out:
    // `bytes` unchanged, or "engineIsReady" with the Android start session filled in.
    std::string handleLifeEvent(const Message& message, std::string_view bytes,
                                const std::string& engineRole);

    void startMonitorProcess(const std::string& role, pid_t pid);
    void stopMonitorProcess(const std::string& role);

    // `alreadyAnnounced`: the disconnect broadcast and the queue's pause or stop happened
    // elsewhere; only the flags, links and timer are reset here.
    void handleWineDisconnectCleanup(bool recovering, bool alreadyAnnounced = false);
    // The Android engine's last connection ended.
    void handleEngineDisconnect();
    // A write to Wine found it dead with `body` to deliver: the message goes back first in the
    // Wine queue, `shutDownSocket` ends the broken connection, and the retry follows.
    void handleZombieConnectionForWine(pid_t pid, int socketFd, std::string_view body,
                                       const std::string& reason,
                                       const std::function<void()>& shutDownSocket);
    void retryPendingMessagesForProcess(const std::string& role);

    void sendEngineReadyTimeoutMsg(const std::string& role);
    std::string androidStartReportUUID() const;

  private:
    void handleStartEngineResult(const Message& message, const std::string& engineRole);
    void reportEngineProcessExit(const Message& message, const std::string& engineRole);
    std::string sessionIdFor(const std::string& role) const;

    EnginePorts ports_;
    EngineState& state_;
    EngineLifecycleOptions options_;
    mutable std::mutex mutex_;  // timers, starting marks, monitors
    std::map<std::string, std::unique_ptr<qan::dispatch::Timer>> startTimers_;
    std::set<std::string> startingProcesses_;
    std::map<std::string, std::unique_ptr<EngineAppMonitor>> processMonitors_;
    // Lets timer and monitor callbacks that outlive this object see that it is gone.
    std::shared_ptr<EngineLifecycle*> self_;
};

}  // namespace servalo::engine
