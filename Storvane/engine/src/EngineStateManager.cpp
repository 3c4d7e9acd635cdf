#include "StorvaneEngine/EngineStateManager.h"

#include "KestromBase/EngineInfoCenter.h"
#include "KestromBase/ExeEngineInfoCenter.h"
#include "StoreLog.h"
#include "StorvaneEngine/QANSocketDataSender.h"

namespace {
constexpr const char* kTag = "EngineStateManager";
}

EngineStateManager& EngineStateManager::sharedInstance() {
    static EngineStateManager manager;
    return manager;
}

void EngineStateManager::startMonitoring() {
    STORE_LOG_INFO(kTag, "startMonitoring: engine processes are looked up when asked");
}

bool EngineStateManager::isEngineRunning(bool isExeEngine) const {
    return isExeEngine ? ExeEngineInfoCenter::sharedInstance().isExeEngineRunning()
                       : EngineInfoCenter::shareInstance().isEmulatorRunning();
}

void EngineStateManager::markEngineAsTerminating(bool isExeEngine) {
    STORE_LOG_INFO(kTag, "markEngineAsTerminating isExeEngine:%d", isExeEngine ? 1 : 0);
    (isExeEngine ? exeTerminating_ : apkTerminating_).store(true);
}

bool EngineStateManager::isEngineTerminating(bool isExeEngine) const {
    return (isExeEngine ? exeTerminating_ : apkTerminating_).load();
}

void EngineStateManager::requestEngineTermination(bool isExeEngine, double timeoutSeconds,
                                                  std::function<void(bool ended)> callback) {
    const bool running = isEngineRunning(isExeEngine);
    STORE_LOG_INFO(kTag, "requestEngineTermination isExeEngine:%d running:%d timeout:%.1f",
                   isExeEngine ? 1 : 0, running ? 1 : 0, timeoutSeconds);
    if (running) {
        QANSocketDataSender::sendMessage("quitEngine", std::nullopt,
                                         isExeEngine ? "wine" : "engine");
    }
    if (callback) callback(!running);
}

void EngineStateManager::reset() {
    apkTerminating_ = false;
    exeTerminating_ = false;
}
