#include "KestromJSAPI/QANBasicInfoModule.h"

#include <atomic>
#include <memory>

#include <QGuiApplication>
#include <QScreen>

#include "JSAPILog.h"
#include "KestromEnv/QANEnvInfo.h"
#include "KestromIpc/SocketDataSender.h"
#include "KestromJSAPI/JSSystemInfoRecords.h"
#include "KestromJSAPI/QANScreenGeometry.h"
#include "KestromSysInfo/QANSystemInfoHelper.h"
#include "KestromWebView/QANWKWebView.h"

namespace {

constexpr const char* kTag = "QANBasicInfoModule";
constexpr const char* kDiskInfoAction = "getAndroidDiskInfo";
constexpr const char* kEngineRole = "engine";

QANError moduleError(const std::string& message) {
    return {QANBasicInfoModule::kErrorDomain, -1, message};
}

}  // namespace

void QANBasicInfoModule::declarePageMethods(QANJSAPIPageMethods<QANBasicInfoModule>& methods) {
    methods.add("GetBaseboardVendor", &QANBasicInfoModule::getBaseboardVendor)
        .add("GetFreeDiskSize", &QANBasicInfoModule::getFreeDiskSize)
        .add("GetFreeMemorySize", &QANBasicInfoModule::getFreeMemorySize)
        .add("GetAndroidFreeSize", &QANBasicInfoModule::getAndroidFreeSize)
        .add("GetGraphicsInfos", &QANBasicInfoModule::getGraphicsInfos)
        .add("GetScreenGeometry", &QANBasicInfoModule::getScreenGeometry)
        .add("GetRequestEnvInfo", &QANBasicInfoModule::getRequestEnvInfo);
}

void QANBasicInfoModule::getBaseboardVendor(const nlohmann::json&, const std::string& callbackId) {
    sendCallback(callbackId,
                 QANSystemInfoHelper::sharedInstance().getMotherboardInfo().manufacturer);
}

void QANBasicInfoModule::getFreeDiskSize(const nlohmann::json&, const std::string& callbackId) {
    sendCallback(callbackId, QANSystemInfoHelper::sharedInstance().getDiskInfo().free);
}

void QANBasicInfoModule::getFreeMemorySize(const nlohmann::json&, const std::string& callbackId) {
    sendCallback(callbackId, QANSystemInfoHelper::sharedInstance().getMemoryInfo().freeMemory);
}

void QANBasicInfoModule::getAndroidFreeSize(const nlohmann::json&, const std::string& callbackId) {
    QANWKWebView* view = webView();
    const std::string process = view ? view->config().processName : std::string();
    if (process.empty()) {
        // Nothing can be asked without a sender; the page hears so instead of waiting forever.
        JSAPI_ERROR(kTag, "GetAndroidFreeSize: the page's process name is empty");
        sendCallback(callbackId, nullptr, moduleError("the page's process name is empty"));
        return;
    }
    // The first of the reply and a refusal to send answers; the other is dropped.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto answer = lifetime_.onMain(
        [this, callbackId](std::optional<nlohmann::json> info, std::optional<QANError> error) {
            if (error && error->code != 0) {
                sendCallback(callbackId, nullptr, *error);
                return;
            }
            if (info && info->contains("availableSize")) {
                sendCallback(callbackId, (*info)["availableSize"]);
                return;
            }
            sendCallback(callbackId, nullptr);
        });
    const bool sent = SocketDataSender::sendRequest(
        kDiskInfoAction, process, nlohmann::json::object(), std::string(kEngineRole),
        [answered, answer](const std::optional<nlohmann::json>& info,
                           const std::optional<QANError>& error) mutable {
            if (!answered->exchange(true)) answer(info, error);
        });
    if (!sent && !answered->exchange(true)) {
        JSAPI_ERROR(kTag, "GetAndroidFreeSize: the IPC did not take the request");
        answer(std::nullopt, moduleError("the request could not be sent over the IPC"));
    }
}

void QANBasicInfoModule::getGraphicsInfos(const nlohmann::json&, const std::string& callbackId) {
    const QANGraphicsInfos infos = QANSystemInfoHelper::sharedInstance().getGraphicsInfos();
    sendCallback(callbackId, JSGetGraphicsInfos::fromGraphicsInfos(infos).toJSON());
}

nlohmann::json QANBasicInfoModule::screenGeometry() {
    QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    nlohmann::json records = nlohmann::json::array();
    for (const QScreen* screen : screens) {
        const nlohmann::json record = QANScreenGeometry::geometryRecord(screen->geometry());
        JSAPI_INFO(kTag, "屏幕大小：%@", record.dump().c_str());
        records.push_back(record);
    }
    return {{"screens", records}};
}

void QANBasicInfoModule::getScreenGeometry(const nlohmann::json&, const std::string& callbackId) {
    sendCallback(callbackId, screenGeometry());
}

void QANBasicInfoModule::getRequestEnvInfo(const nlohmann::json&, const std::string& callbackId) {
    sendCallback(callbackId, QANEnvInfo::getDefaultInfo());
}
