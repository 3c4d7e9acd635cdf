#include "KestromJSAPI/QANApplicationModule.h"

#include "JSAPILog.h"
#include "KestromDiagnose/QANDiagnosticLog.h"
#include "KestromJSAPI/JSSystemInfoRecords.h"
#include "KestromSysInfo/QANSystemInfoHelper.h"
#include "KestromWebView/QANJSAPIError.h"
#include "KestromWebView/QANOfflinePkgManager.h"
#include "QANLongLink/QANLongLink.h"
#include "QANMacSentu/QANMacSentu.h"
#include "qan/notify/distributed_notification_center.h"

namespace {

constexpr const char* kTag = "QANApplicationModule";

nlohmann::json recordOf(const OfflinePkgInfo& info) {
    return {{"version", info.version}, {"md5", info.md5}, {"download_url", info.downloadUrl}};
}

}  // namespace

void QANApplicationModule::declarePageMethods(QANJSAPIPageMethods<QANApplicationModule>& methods) {
    methods.add("GetCpuInfo", &QANApplicationModule::getCpuInfo)
        .add("AddWebSocketListener", &QANApplicationModule::addWebSocketListener)
        .add("UpdateOfflinePkgSuccessListener",
             &QANApplicationModule::updateOfflinePkgSuccessListener)
        .add("UpdateOfflinePkg", &QANApplicationModule::updateOfflinePkg)
        .add("GenerateDiagnosisZip", &QANApplicationModule::generateDiagnosisZip)
        .add("GetBootTimeUtcMsec", &QANApplicationModule::getBootTimeUtcMsec)
        .add("GetGuid", &QANApplicationModule::getGuid)
        .add("GetUSKey", &QANApplicationModule::getUSKey);
}

void QANApplicationModule::getCpuInfo(const nlohmann::json&, const std::string& callbackId) {
    const QANCPUInfo cpu = QANSystemInfoHelper::sharedInstance().getCPUInfo();
    sendCallback(callbackId, JSCPUInfo::fromCPUInfo(cpu).toJSON());
}

void QANApplicationModule::addWebSocketListener(const nlohmann::json&,
                                                const std::string& callbackId) {
    JSAPI_INFO(kTag, "LongLink H5注册拉起长连接");
    addListener(kWebSocketEvent, callbackId);
    if (pushToken_.active()) return;
    pushToken_ = qan::notify::DistributedNotificationCenter::defaultCenter().addObserver(
        QANLongLinkPushNotification, [this](const qan::notify::DistributedNotification& note) {
            JSAPI_INFO(kTag, "LongLink 向H5回调push消息：%@", note.userInfo.c_str());
            auto info = nlohmann::json::parse(note.userInfo, nullptr, false);
            if (!info.is_object()) info = nlohmann::json::object();
            triggerListener(kWebSocketEvent, info);
        });
}

void QANApplicationModule::updateOfflinePkgSuccessListener(const nlohmann::json&,
                                                           const std::string& callbackId) {
    JSAPI_INFO(kTag, "[OfflinePkg] H5注册监听离线包更新成功");
    addListener(kOfflinePkgEvent, callbackId);
}

void QANApplicationModule::updateOfflinePkg(const nlohmann::json& params,
                                            const std::string& callbackId) {
    // A model record: it comes as JSON text of an object.
    std::optional<OfflinePkgInfo> info;
    if (params.is_array() && !params.empty() && params[0].is_string())
        info = OfflinePkgInfo::fromJson(
            nlohmann::json::parse(params[0].get<std::string>(), nullptr, false));
    if (!info) {
        // Going on without a record would only empty the offline folder; nothing runs.
        sendCallback(callbackId, nullptr, QANJSAPIError::paramError());
        return;
    }
    JSAPI_INFO(kTag, "开始更新离线包：%@", info->version.c_str());
    QANOfflinePkgManager::updateOfflinePkg(
        *info, lifetime_.onMain([this, record = *info](bool success, const QANError& error) {
            if (!success) {
                JSAPI_WARN(kTag, "更新离线包%@失败: %@", record.version.c_str(),
                           error.message.c_str());
                return;
            }
            JSAPI_INFO(kTag, "更新离线包%@成功，通知H5", record.version.c_str());
            triggerListener(kOfflinePkgEvent, recordOf(record));
        }));
}

void QANApplicationModule::generateDiagnosisZip(const nlohmann::json&,
                                                const std::string& callbackId) {
    QANDiagnosticLog::sharedInstance().zipDiagnosticLogWithWindwow(
        false, false, nullptr,
        lifetime_.onMain(
            [this, callbackId](bool, const std::optional<std::string>& zip, const QANError&) {
                sendCallback(callbackId, zip.value_or(""));
            }));
}

void QANApplicationModule::getBootTimeUtcMsec(const nlohmann::json&,
                                              const std::string& callbackId) {
    sendCallback(callbackId, QANSystemInfoHelper::sharedInstance().getBootTimeUtcMsec());
}

void QANApplicationModule::getGuid(const nlohmann::json&, const std::string& callbackId) {
    sendCallback(callbackId, QANMacSentu::sharedInstance().getSentu36());
}

void QANApplicationModule::getUSKey(const nlohmann::json& params, const std::string& callbackId) {
    const std::string busId = param<std::string>(params, 0, callbackId).value_or("");
    const std::string busInfo = param<std::string>(params, 1, callbackId).value_or("");
    if (busId.empty()) {
        sendCallback(callbackId, nullptr,
                     QANJSAPIError::make(QANJSAPIError::kParamError, "busId cannot be empty"));
        return;
    }
    sendCallback(callbackId, QANMacSentu::sharedInstance().getUSKeyWithBusId(busId, busInfo));
}
