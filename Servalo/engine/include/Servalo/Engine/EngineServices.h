#pragma once
// The engine side of the service put together: routing to the engines, their start and
// readiness rules and the Android engine's liveness monitor, hooked into the message centre.
//
//   servalo::engine::EngineServices engines({.publicStore = &store});
//   later.wireMessageCenter = [&](auto& env) { engines.wire(env); };   // before the centre
//   later.startServiceMessageHandler = [&](auto& center) { engines.attach(center); ... };
//
// attach() must come before the centre accepts its first peer (QANMessageCenter::
// startAccepting): hooks that fire before it are ignored.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "Servalo/Engine/EngineExitDialog.h"
#include "Servalo/Engine/EngineHeartBeatMonitor.h"
#include "Servalo/Engine/EngineLifecycle.h"
#include "Servalo/Engine/EngineRouter.h"
#include "Servalo/Engine/EngineState.h"
#include "Servalo/QANMessageCenter.h"
#include "qan/notify/observer_token.h"

namespace servalo {
class PublicKeyValueStore;
}

namespace servalo::engine {

struct EngineServicesOptions {
    PublicKeyValueStore* publicStore = nullptr;
    // Read by the caller from the service's private store ("heartbeatcheckinterval",
    // "heartbeattimeoutinterval").
    HeartBeatSettings heartBeat;
    // When set, read in place of `heartBeat` once, as the liveness monitor starts: values the
    // message handler stored before then take effect in this run.
    std::function<HeartBeatSettings()> readHeartBeat;
    qan::dispatch::Queue* timerQueue = nullptr;  // defaults to the main queue
    // How long a connected or starting engine has to become ready.
    std::chrono::milliseconds startTimeout{60000};
    // This user's running processes of the application with that bundle identifier; unset:
    // the processes whose executable lies in such an app bundle.
    std::function<std::vector<pid_t>(const std::string& bundleId)> runningApplications;
    // Starts the store hidden for the engine-exit dialog when it is absent; unset: the
    // service's own store start.
    std::function<void(std::function<void(pid_t pid, const QANError& error)>)> startStoreHidden;
    // Sets the message handler's first-heartbeat flag again after the engine was shut down.
    std::function<void()> resetFirstHeartBeat;
};

class EngineServices {
  public:
    explicit EngineServices(EngineServicesOptions options);
    ~EngineServices();
    EngineServices(const EngineServices&) = delete;
    EngineServices& operator=(const EngineServices&) = delete;

    // Fills the centre's engine hooks; call before the centre is made.
    void wire(QANMessageCenter::Environment& environment);
    // Binds to the made centre; the hooks act from here on.
    void attach(QANMessageCenter& center);

    // What the centre's hooks call.
    // An engine-bound frame, in place of the centre's own queueing (the open-app gate must
    // run before the message is queued).
    void routeEngineMessage(QANMessageCenter::Message message, std::string bytes,
                            const std::string& engineRole);
    // The pid the Wine departure's `disconnect` broadcast must spare; read before roleLeft.
    int64_t wineDisconnectExcludePid() const;
    // A life broadcast about to be fanned out: the body to fan out instead of `bytes`.
    std::string lifeEventBody(const QANMessageCenter::Message& message, std::string_view bytes,
                              const std::string& engineRole);
    // A newer connection of `role` replaced the one of `oldPid`: its links start over.
    void staleEngineReplaced(const std::string& role, pid_t oldPid, int newFd);

    // Null before attach().
    EngineRouter* router() { return router_.get(); }
    EngineLifecycle* lifecycle() { return lifecycle_.get(); }
    // Makes the liveness monitor with the centre and starts it, once; true for the call that
    // did (the first heartbeat or pong of the service's life).
    bool startHeartBeatMonitor();
    // The liveness monitor, made and started at its first use.
    EngineHeartBeatMonitor& heartBeatMonitor();

  private:
    EngineExitDialogHooks exitDialogHooks(QANMessageCenter& center);
    // Force-terminates the engine of that application: its registered connection's process and
    // every running process of its bundle, so an engine that never registered ends too.
    void forceQuitRunningApp(QANMessageCenter& center, const std::string& bundleId);

    EngineServicesOptions options_;
    EngineState state_;
    QANMessageCenter* center_ = nullptr;
    std::unique_ptr<EngineRouter> router_;
    std::unique_ptr<EngineLifecycle> lifecycle_;
    std::once_flag monitorOnce_;
    std::unique_ptr<EngineHeartBeatMonitor> monitor_;
    qan::notify::ObserverToken disconnectObserver_;
    std::atomic<bool> attached_{false};
};

}  // namespace servalo::engine
