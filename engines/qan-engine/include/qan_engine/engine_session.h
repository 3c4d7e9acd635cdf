#pragma once
// One run of the stand-in engine on the IPC: joins under its role, announces readiness, sends
// heartbeats (Android engine), takes the actions of engine_actions.h and follows the scripting
// flags of engine_options.h (delays, failures, silence, crash).
//
//   qan_engine::EngineSession session(options);
//   std::string error;
//   if (!session.start(error)) return fail(error);
//   session.waitForQuit();           // a "quitEngine" event, or requestQuit() from a signal
//   session.stop();

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "QANSocketClient/QANSocketEngine.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/dispatch/timer.h"
#include "qan_engine/app_runner.h"
#include "qan_engine/engine_actions.h"
#include "qan_engine/engine_behaviour.h"
#include "qan_engine/engine_options.h"
#include "qan_engine/install_registry.h"

namespace qan_engine {

class EngineSession {
  public:
    explicit EngineSession(EngineOptions options);
    ~EngineSession();
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    // False, with the reason, when the service could not be reached in time.
    bool start(std::string& error);
    void waitForQuit();
    // Safe from any thread.
    void requestQuit();
    // Stops timers, leaves the IPC and stops the apps' programs.
    void stop();

  private:
    void registerActions();
    // Counts the message and dies when --crash-after says so.
    void noteReceived();
    void take(const EngineAction& action, const QANSocketMsgData& message,
              std::optional<QANSocketEngine::Responder> respond);
    void handle(const EngineAction& action, const QANSocketMsgData& message,
                const std::optional<QANSocketEngine::Responder>& respond);
    // Runs `task` on the work queue after `delay`, then every `interval` unless it is zero.
    void addTimer(std::chrono::milliseconds delay, std::chrono::milliseconds interval,
                  qan::dispatch::Task task);
    void announceReady();
    bool quitRequested();

    const EngineOptions options_;
    InstallRegistry registry_;
    AppRunner runner_;
    EngineBehaviour behaviour_;
    qan::dispatch::SerialQueue work_;  // delayed actions, heartbeats, the ready broadcast

    std::mutex timersMutex_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<qan::dispatch::Timer>> timers_;

    std::atomic<int64_t> received_{0};
    std::mutex quitMutex_;
    std::condition_variable quitChanged_;
    bool quit_ = false;

    QANSocketEngine ipc_;  // last: its threads call into everything above
};

}  // namespace qan_engine
