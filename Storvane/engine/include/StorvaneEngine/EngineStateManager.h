#pragma once
// Whether each engine process runs and whether it is on its way out.
//
//   EngineStateManager::sharedInstance().startMonitoring();
//   if (EngineStateManager::sharedInstance().isEngineRunning(/*isExeEngine=*/false)) ...
//
// Whether an engine runs is read from the running applications each time. Watching the
// engines for changes and asking them to quit come with the engine management subsystem:
// until then a termination request only asks a running engine to quit ("quitEngine") and
// answers whether it was running. Any thread may call.

#include <atomic>
#include <functional>

class EngineStateManager {
  public:
    static EngineStateManager& sharedInstance();

    void startMonitoring();
    bool isEngineRunning(bool isExeEngine) const;
    void markEngineAsTerminating(bool isExeEngine);
    bool isEngineTerminating(bool isExeEngine) const;
    void requestEngineTermination(bool isExeEngine, double timeoutSeconds,
                                  std::function<void(bool ended)> callback);
    // Back to the start values (fixtures reset what they change).
    void reset();

  private:
    std::atomic<bool> apkTerminating_{false};
    std::atomic<bool> exeTerminating_{false};
};
