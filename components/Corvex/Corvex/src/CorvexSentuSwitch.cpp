// The device-identifier continuation of the set-up and the hand-over of a changed identifier
// to every service.

#include <optional>
#include <string>

#include "Corvex/Corvex.h"
#include "CorvexLog.h"
#include "GHOS_Diagnose/GHOSLoggerProxy.h"
#include "QANMacCrell/QANMacCrell.h"
#include "QANMacDataReport/QANMacDataReport.h"
#include "QANMacDepona/QANMacDepona.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacLoderoConfig/QANMacTalonLogBridge.h"
#include "QANMacLogUpload/QANMacLogUpload.h"
#include "QANMacSentu/QANMacSentu.h"
#include "QANMacTessel/QANMacTessel.h"
#include "QANMacUpdater/QANMacUpdateManager.h"

namespace {

constexpr const char* kChannelKey = "channel";

const std::string& effective(const std::string& sentu16, const std::string& sentu36) {
    return sentu36.empty() ? sentu16 : sentu36;
}

}  // namespace

void Corvex::continueWithSentu(const CorvexConfig& config, const SetupCompletion& completion,
                               const std::string& sentu16, const std::string& sentu36) {
    CORVEX_LOG(QANMacLogLevelInfo, "setupCorvex getSENTUWithBlock sentu36 = %@, sentu = %@",
               sentu36.c_str(), sentu16.c_str());
    const std::string& deviceId = effective(sentu16, sentu36);

    logUpload().setupWithDeviceId(deviceId, config.crellAppId.value_or(""),
                                  config.crellAppKey.value_or(""));
    const std::optional<std::string> logFolder = GHOSLoggerProxy::defaultProxy().getLogFolderPath();
    if (logFolder) logUpload().addExtraFilePath(*logFolder);
    CORVEX_LOG(QANMacLogLevelInfo, "setupCorvex 已注册日志目录到上传模块: %@",
               logFolder ? logFolder->c_str() : nullptr);

    depona().setupWithAppId(config.loderoAppId.value_or(""), config.loderoAppKey.value_or(""),
                            config.isReleaseEnvironment, deviceId,
                            config.deponaResourceStoragePath.value_or(""), config.updateMode,
                            config.updateIntervalTime, config.downloadImpl, config.profiles);
    wireServiceHooks();

    applySentuSwitchToSubSDKs(sentu36, sentu16);
    syncChannelToCrell();
    if (sentu36.empty()) {
        startSentuReachabilityIfNeeded();
    } else {
        stopSentuReachabilityIfNeeded();
    }
    CORVEX_LOG(QANMacLogLevelInfo, "setupCorvex end ---------");
    if (completion) completion(true, {});
}

void Corvex::wireServiceHooks() {
    QANMacServiceHooks hooks;
    hooks.isSwitchOn = [](const std::string& key, bool defaultValue) {
        return QANMacLoderoConfig::sharedInstance().isSwitchOn(key, defaultValue);
    };
    hooks.uploadMainLogs = [](const std::string& tag, const std::string& summary, double from,
                              double to, QANMacLogUploadCompletion done) {
        QANMacLogUpload::sharedInstance().uploadMainLogsWithTag(tag, summary, from, to,
                                                                std::move(done));
    };
    crell().setServiceHooks(hooks);
    dataReport().setHooks(QANMacDataReportHooks{hooks, {}});
    QANMacTalonLogBridge::setFlushHandler([] { QANMacLogUpload::sharedInstance().flushLog(); });
}

void Corvex::syncChannelToCrell() {
    const std::optional<std::string> channel =
        QANMacTessel::publicTessel().getStringForKey(kChannelKey);
    if (!channel) return;
    QANMacCrell::updateChannel(*channel);
    CORVEX_LOG(QANMacLogLevelInfo, "setupCorvex syncChannelToCrell: %@",
               channel->empty() ? "(empty)" : channel->c_str());
}

void Corvex::applySentuSwitchToSubSDKs(const std::optional<std::string>& sentu36,
                                       const std::optional<std::string>& sentu16) {
    const std::string q16 = sentu16.value_or("");
    const std::string q36 = sentu36.value_or("");
    const std::string deviceId = effective(q16, q36);
    CORVEX_LOG(QANMacLogLevelInfo, "applySentuSwitchToSubSDKs q16:%@ q36:%@", q16.c_str(),
               q36.c_str());
    {
        std::lock_guard lock(mutex_);
        cacheSentu_ = deviceId;
    }
    crell().updateDeviceIdentifier(deviceId);
    dataReport().setPelinO16(q16, deviceId);
    dataReport().setPelinVersion(sentu().getPelintVersion().value_or(""));
    loderoConfig().switchSentu(deviceId);
    switchAppStoreSentu36(q36);
    logUpload().updateDeviceId(deviceId);
    depona().switchSentu(deviceId);
}

void Corvex::onSentuDidBecomeReady(const qan::notify::Notification& notification) {
    const auto read = [&](const char* key) -> std::optional<std::string> {
        const auto it = notification.userInfo.find(key);
        if (it == notification.userInfo.end()) return std::nullopt;
        return it->second;
    };
    const std::optional<std::string> q16 = read(QANMacSentuReadyUserInfoKeySentu16);
    const std::optional<std::string> q36 = read(QANMacSentuReadyUserInfoKeySentu36);
    CORVEX_LOG(QANMacLogLevelInfo, "收到 sentu 补回通知 q16:%@ q36:%@",
               q16 ? q16->c_str() : nullptr, q36 ? q36->c_str() : nullptr);
    applySentuSwitchToSubSDKs(q36, q16);
    stopSentuReachabilityIfNeeded();
}
