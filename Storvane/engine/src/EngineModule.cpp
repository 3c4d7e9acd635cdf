#include "StorvaneEngine/EngineModule.h"

#include "KestromReport/QANJXDataReport.h"
#include "QANMacTessel/QANMacTessel.h"
#include "StoreLog.h"
#include "StorvaneCore/QANStoreDefaults.h"
#include "StorvaneEngine/QANSocketDataSender.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/notification_center.h"

namespace {

constexpr const char* kTag = "EngineModule";

const char* name(bool isExeEngine) { return isExeEngine ? "wine" : "engine"; }

void postOnMain(const char* notification, qan::notify::UserInfo userInfo) {
    qan::dispatch::mainQueue().async([notification, userInfo = std::move(userInfo)] {
        qan::notify::NotificationCenter::defaultCenter().post(notification, {}, userInfo);
    });
}

}  // namespace

EngineModule& EngineModule::sharedInstance() {
    static EngineModule module;
    return module;
}

void EngineModule::refreshEngineBootInfo() {
    STORE_LOG_INFO(kTag, "refreshEngineBootInfo: engine boot images are not kept yet");
}

void EngineModule::setCanStartEngine(bool canStart) {
    canStartEngine_.store(canStart);
    STORE_LOG_INFO(kTag, "setCanStartEngine:%d", canStart ? 1 : 0);
}

void EngineModule::startEngine(bool isExeEngine, const std::string& source,
                               bool allowBackgroundStart, Callback callback) {
    STORE_LOG_INFO(kTag,
                   "startEngine %@ source:%@ allowBackground:%d canStart:%d: starting the "
                   "engine program is not built yet; a running engine joins by itself",
                   name(isExeEngine), source.c_str(), allowBackgroundStart ? 1 : 0,
                   canStartEngine() ? 1 : 0);
    if (callback) callback(0, "not started");
}

void EngineModule::quitEngine(int64_t engineType, Callback callback) {
    STORE_LOG_INFO(kTag, "quitEngine %@: quitting the engine program is not built yet",
                   name(engineType == kExeEngine));
    if (callback) callback(0, "not quit");
}

void EngineModule::handleEngineIsReady(bool isExeEngine,
                                       const std::optional<nlohmann::json>& versionInfo,
                                       const std::string& reportUUID) {
    STORE_LOG_INFO(kTag, "handleEngineIsReady %@ reportUUID:%@", name(isExeEngine),
                   reportUUID.c_str());
    (isExeEngine ? exeEngineUsable_ : apkEngineUsable_).store(true);
    if (isExeEngine) {
        fetchWineInstalledApps();
    } else {
        if (versionInfo && versionInfo->is_object()) {
            for (const char* key : {"emuVersionCode", "minVmsDtaSupportEngineVersionCode"}) {
                const auto value = versionInfo->find(key);
                if (value != versionInfo->end() && value->is_string()) {
                    QANMacTessel::sharedInstance().setString(value->get<std::string>(),
                                                             std::string(key));
                }
            }
            const auto versionCode = versionInfo->find("versionCode");
            if (versionCode != versionInfo->end() && versionCode->is_string()) {
                QANStoreDefaults::standard().setString(versionCode->get<std::string>(),
                                                       "vmsDtaMatchedEngineVersionCode");
            }
        }
        fetchEngineInstalledApps();
    }
    postOnMain(kEngineIsReadyNotification, {});
    QANJXDataReporter().reportEventCode(
        "engine_ready",
        {{"engine_type", isExeEngine ? "wine" : "android"}, {"reportUUID", reportUUID}});
}

void EngineModule::handleEngineProcessExited(bool isExeEngine) {
    STORE_LOG_INFO(kTag, "handleEngineProcessExited %@", name(isExeEngine));
    (isExeEngine ? exeEngineUsable_ : apkEngineUsable_).store(false);
    postOnMain(kEngineThreadIsExitedNotification,
               {{"engineType", std::to_string(isExeEngine ? kExeEngine : kApkEngine)}});
}

bool EngineModule::isEngineUsable(bool isExeEngine) const {
    return (isExeEngine ? exeEngineUsable_ : apkEngineUsable_).load();
}

int64_t EngineModule::getLaunchAvailableMemoryForReportUUID(const std::string& reportUUID) const {
    std::lock_guard lock(mutex_);
    const auto found = launchMemory_.find(reportUUID);
    return found == launchMemory_.end() ? 0 : found->second;
}

void EngineModule::recordLaunchAvailableMemory(const std::string& reportUUID, int64_t bytes) {
    std::lock_guard lock(mutex_);
    launchMemory_[reportUUID] = bytes;
}

void EngineModule::reset() {
    canStartEngine_ = false;
    apkEngineUsable_ = false;
    exeEngineUsable_ = false;
    std::lock_guard lock(mutex_);
    launchMemory_.clear();
}

void fetchEngineInstalledApps() {
    QANSocketDataSender::sendMessage("fetchInstalledApps", nlohmann::json::object(), "engine");
}

void fetchWineInstalledApps() {
    QANSocketDataSender::sendMessage("fetchInstalledApps", nlohmann::json::object(), "wine");
}
