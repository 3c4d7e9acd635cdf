#pragma once
// Whether an app may open now that its engine is needed: only one engine, or one Windows app,
// runs at a time, with the user asked where needed.
//
//   EngineExclusiveManager::sharedInstance().checkAllExclusiveForOpenApp(
//       "com.example.game", "engine", false, 4242,
//       [](uint64_t result, bool canProceed) { reply(result, canProceed); });
//
// The rules come with the engine management subsystem; until then every open may proceed
// (result 0) and the callback runs at once on the calling thread.

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

class EngineExclusiveManager {
  public:
    using Callback = std::function<void(uint64_t result, bool canProceed)>;

    static EngineExclusiveManager& sharedInstance();

    void checkAllExclusiveForOpenApp(const std::string& pkgName, const std::string& targetEngine,
                                     bool wineHadStartedApp, pid_t requesterPid, Callback callback);
};
