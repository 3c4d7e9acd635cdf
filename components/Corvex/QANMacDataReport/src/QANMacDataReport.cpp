#include "QANMacDataReport/QANMacDataReport.h"

#include <filesystem>
#include <system_error>

#include "DataReportLog.h"
#include "QANMacDataReport/testing/DataReportReset.h"
#include "SystemDescription.h"
#include "qan/lifecycle/notifications.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/notify/notification_center.h"
#include "qan/paths/paths.h"
#include "ziriz/ZirizReport.h"
#include "ziriz/testing/ReportReset.h"

namespace {

constexpr const char* kUnknownBundleIdentifier = "com.velmora.QANUnknow";

}  // namespace

QANMacDataReport& QANMacDataReport::sharedInstance() {
    static QANMacDataReport instance(ZirizReport::sharedInstance());
    return instance;
}

QANMacDataReport::QANMacDataReport(ZirizReport& ziriz)
    : ziriz_(ziriz),
      deviceModel_(data_report::deviceModel()),
      macVersion_(data_report::systemVersion()),
      appVersion_(data_report::appVersion()) {}

QANMacDataReport::~QANMacDataReport() = default;

void QANMacDataReport::setupWithAppKey(const std::string& appKey, bool isRelease) {
    if (appKey.empty()) {
        DATA_REPORT_LOG(QANMacLogLevelError, "[致命] appKey为空，初始化失败");
        return;
    }
    {
        std::lock_guard lock(mutex_);
        appKey_ = appKey;
        isRelease_ = isRelease;
    }
    std::string bundleId = qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
    if (bundleId.empty()) {
        bundleId = kUnknownBundleIdentifier;
    }
    const std::filesystem::path folder = qan::paths::applicationSupport(bundleId);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    ziriz_.setCustomDocumentPath(folder.string());
    if (QANError err = ziriz_.startWithAppkey(appKey, ZirizReportConfig())) {
        DATA_REPORT_LOG(QANMacLogLevelError, "%@", err.message.c_str());
    }
    auto& center = qan::notify::NotificationCenter::defaultCenter();
    auto foreground = center.addObserver(qan::lifecycle::NSApplicationWillBecomeActiveNotification,
                                         [this](const auto&) { applicationWillEnterForeground(); });
    auto background =
        center.addObserver(qan::lifecycle::NSApplicationDidFinishLaunchingNotification,
                           [this](const auto&) { applicationDidEnterBackground(); });
    std::lock_guard lock(mutex_);
    observers_.push_back(std::move(foreground));
    observers_.push_back(std::move(background));
}

void QANMacDataReport::setPelinO16(const std::string& sentu16, const std::string& sentu36) {
    DATA_REPORT_LOG(QANMacLogLevelInfo, "setPelinO16 sentu16=%@,sentu36=%@", sentu16.c_str(),
                    sentu36.c_str());
    ziriz_.setPelinO16(sentu16, sentu36);
}

void QANMacDataReport::setPelinVersion(const std::string& pelinVersion) {
    DATA_REPORT_LOG(QANMacLogLevelInfo, "setPelinVersion pelinVersion=%@", pelinVersion.c_str());
    ziriz_.setPelinVersion(pelinVersion);
}

void QANMacDataReport::reportEventCode(const std::string& eventCode,
                                       const std::optional<nlohmann::json>& data) {
    reportEventCode(eventCode, std::nullopt, data);
}

void QANMacDataReport::reportEventCode(const std::string& eventCode,
                                       const std::optional<std::string>& eventName,
                                       const std::optional<nlohmann::json>& data) {
    nlohmann::json params = data && data->is_object() ? *data : nlohmann::json::object();
    if (eventName && !eventName->empty()) {
        params["event_name"] = *eventName;
    }
    if (!checkSetUp()) {
        return;
    }
    if (!isRelease()) {
        DATA_REPORT_LOG(QANMacLogLevelDebug, "realReport evenCode = %@, params = %@",
                        eventCode.c_str(), params.dump().c_str());
    }
    const nlohmann::json common = commonParams();
    for (const auto& [key, value] : common.items()) {
        params[key] = value;
    }
    const ZirizReportResult result =
        ziriz_.reportEvent(ZirizEvent::realTimeEventWithCode(eventCode, appKey(), params));
    if (result.type != ZirizReportResultTaken) {
        DATA_REPORT_LOG(QANMacLogLevelError,
                        "reportEventByZiriz failed, type = %ld, eventName = %@",
                        static_cast<long>(result.type), eventCode.c_str());
    }
}

nlohmann::json QANMacDataReport::commonParams() const {
    CommonParamsBlock block;
    {
        std::lock_guard lock(mutex_);
        block = commonParamsBlock_;
    }
    std::optional<nlohmann::json> params = block ? block() : std::nullopt;
    return params && params->is_object() ? *params : nlohmann::json::object();
}

bool QANMacDataReport::checkSetUp() const {
    if (!appKey().empty()) {
        return true;
    }
    DATA_REPORT_LOG(QANMacLogLevelError,
                    "[致命] QANMacDataReport 未初始化，请先调用 setupWithAppKey:appKey: 初始化");
    return false;
}

void QANMacDataReport::applicationWillEnterForeground() {
    std::lock_guard lock(mutex_);
    isInBackground_ = false;
}

void QANMacDataReport::applicationDidEnterBackground() {
    {
        std::lock_guard lock(mutex_);
        isInBackground_ = true;
    }
    checkAndUploadForEmptySentu36();
}

void QANMacDataReport::setHooks(QANMacDataReportHooks hooks) {
    std::lock_guard lock(mutex_);
    hooks_ = std::move(hooks);
}

void QANMacDataReport::setCommonParamsBlock(CommonParamsBlock block) {
    std::lock_guard lock(mutex_);
    commonParamsBlock_ = std::move(block);
}

void QANMacDataReport::setCommonParamDict(nlohmann::json dict) {
    std::lock_guard lock(mutex_);
    commonParamDict_ = dict.is_object() ? std::move(dict) : nlohmann::json::object();
}

nlohmann::json QANMacDataReport::commonParamDict() const {
    std::lock_guard lock(mutex_);
    return commonParamDict_;
}

std::string QANMacDataReport::appKey() const {
    std::lock_guard lock(mutex_);
    return appKey_;
}

bool QANMacDataReport::isRelease() const {
    std::lock_guard lock(mutex_);
    return isRelease_;
}

bool QANMacDataReport::isInBackground() const {
    std::lock_guard lock(mutex_);
    return isInBackground_;
}

bool QANMacDataReport::hasUploadedSentu36EmptyInCurrentLifecycle() const {
    std::lock_guard lock(mutex_);
    return uploadedInLifecycle_;
}

void qanmac_data_report::testing::resetDataReport() {
    QANMacDataReport& facade = QANMacDataReport::sharedInstance();
    std::vector<qan::notify::ObserverToken> observers;
    {
        std::lock_guard lock(facade.mutex_);
        observers.swap(facade.observers_);
        facade.appKey_.clear();
        facade.isRelease_ = false;
        facade.isInBackground_ = false;
        facade.uploadedInLifecycle_ = false;
        facade.uploadRunning_ = false;
        facade.commonParamsBlock_ = nullptr;
        facade.commonParamDict_ = nlohmann::json::object();
        facade.hooks_ = {};
    }
    observers.clear();
    ziriz::testing::resetReport();
}
