#include "StorvaneEngine/EngineExclusiveManager.h"

#include "StoreLog.h"

EngineExclusiveManager& EngineExclusiveManager::sharedInstance() {
    static EngineExclusiveManager manager;
    return manager;
}

void EngineExclusiveManager::checkAllExclusiveForOpenApp(const std::string& pkgName,
                                                         const std::string& targetEngine,
                                                         bool wineHadStartedApp, pid_t requesterPid,
                                                         Callback callback) {
    STORE_LOG_INFO("EngineExclusiveManager",
                   "checkAllExclusiveForOpenApp pkg:%@ engine:%@ wineHadStartedApp:%d pid:%d: "
                   "the exclusivity rules are not built yet, the open proceeds",
                   pkgName.c_str(), targetEngine.c_str(), wineHadStartedApp ? 1 : 0,
                   static_cast<int>(requesterPid));
    if (callback) callback(0, true);
}
