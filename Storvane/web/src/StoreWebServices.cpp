#include "StorvaneWeb/StoreWebServices.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "QANMacLog/QANMacLogC.h"
#include "StorvaneCore/AppUtils.h"
#include "qan/process/proc_query.h"

#define WEB_LOG(tag, ...) QANMacLogC_Logf(2, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)

void QANVideoConfig::initSDK() {
    WEB_LOG("QANVideoConfig", "initSDK: the player kit is not built yet");
}

nlohmann::json QANWebViewInitialInfo::buildHeadersWithWindowId(
    const std::string& windowId, const std::optional<nlohmann::json>& windowInfo) {
    (void)windowId;
    (void)windowInfo;
    return nlohmann::json::object();
}

WebViewCacheManager& WebViewCacheManager::sharedManager() {
    static WebViewCacheManager manager;
    return manager;
}

void WebViewCacheManager::preloadWebViews() {
    WEB_LOG("WebViewCacheManager", "preloadWebViews: store pages are not cached yet");
}

QANAppTerminator& QANAppTerminator::sharedTerminator() {
    static QANAppTerminator terminator;
    return terminator;
}

bool QANAppTerminator::terminateAppWithPID(pid_t pid, double timeoutSeconds,
                                           bool forceTerminateOnTimeout) {
    if (forceTerminateOnTimeout) {
        return AppUtils::forceTerminateProcessWithPid(pid, timeoutSeconds, 2.0);
    }
    if (pid <= 0 || ::kill(pid, SIGTERM) != 0) return !qan::process::isRunning(pid);
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration<double>(std::max(0.0, timeoutSeconds));
    while (qan::process::isRunning(pid)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
