// Set-up, device identifier and the data-source answers.
#include <memory>

#include "GHOS_Diagnose/GHIAGDepends.h"
#include "GHOS_Diagnose/GHLogSDK.h"
#include "GHOS_Diagnose/GHLogSDKConfig.h"
#include "GHOS_Diagnose/GHOSLoggerProxy.h"
#include "GHOS_Diagnose/GHTesselFactoryImpl.h"
#include "QANMacLogUpload/QANMacLogUpload.h"
#include "QANMacLogUpload/testing/LogUploadReset.h"
#include "product_folders.h"
#include "upload_log.h"

namespace {

// The process-wide proxy is never destroyed; the dependencies only borrow it.
std::shared_ptr<GHLoggingIMPProtocol> borrowedProxy() {
    return std::shared_ptr<GHLoggingIMPProtocol>(&GHOSLoggerProxy::defaultProxy(),
                                                 [](GHLoggingIMPProtocol*) {});
}

}  // namespace

QANMacLogUpload& QANMacLogUpload::sharedInstance() {
    // Held by a shared pointer so the log-diagnosis service can keep it as a weak data source;
    // never destroyed, as other static objects may still upload at exit.
    static auto* instance =
        new std::shared_ptr<QANMacLogUpload>(std::make_shared<QANMacLogUpload>());
    return **instance;
}

QANMacLogUpload::QANMacLogUpload() = default;
QANMacLogUpload::~QANMacLogUpload() = default;

void QANMacLogUpload::setupWithDeviceId(const std::optional<std::string>& deviceId,
                                        const std::string& appId, const std::string& appKey) {
    {
        std::lock_guard lock(mutex_);
        if (hasInit_) {
            UPLOAD_ERROR("[QANMacLogUpload] Warning: Already initialized, ignore duplicate setup.");
            return;
        }
        if (!deviceId || deviceId->empty()) {
            UPLOAD_ERROR(
                "[QANMacLogUpload] Warning: deviceId(sentu) is empty on setup, will backfill "
                "via updateDeviceId: later.");
        }
        deviceId_ = deviceId.value_or("");
        appId_ = appId;
        appKey_ = appKey;
    }
    initSDK();
    std::lock_guard lock(mutex_);
    hasInit_ = true;
}

void QANMacLogUpload::initSDK() {
    auto packer = std::make_shared<GHLogFilePackerImp>();
    packer->setCustomPackDir(qanlogupload::createSafeTempDirectory());
    auto depends = GHIAGDepends::dependsWithLogImp(borrowedProxy(),
                                                   &GHTesselFactoryImpl::sharedInstance(), packer);
    std::string appId, appKey;
    {
        std::lock_guard lock(mutex_);
        appId = appId_;
        appKey = appKey_;
    }
    auto config = GHLogSDKConfig::configWithAppId(appId, appKey, weak_from_this(), depends);
    auto strategy = std::make_shared<GHLogFrequencyControlStrategy>();
    strategy->setTimes(1);
    strategy->setTimeInterval(60);
    config->setFrequencyLimitStatusForAutoUpload(true, strategy);
    GHLogSDK::sharedInstance().startWithConfig(config);
}

void QANMacLogUpload::updateDeviceId(const std::optional<std::string>& deviceId) {
    if (!deviceId || deviceId->empty()) return;
    {
        std::lock_guard lock(mutex_);
        if (deviceId_ == *deviceId) return;
        deviceId_ = *deviceId;
    }
    UPLOAD_INFO("[QANMacLogUpload] deviceId 已更新为: %@", deviceId->c_str());
}

std::string QANMacLogUpload::deviceId() const {
    std::lock_guard lock(mutex_);
    return deviceId_;
}

bool QANMacLogUpload::hasInit() const {
    std::lock_guard lock(mutex_);
    return hasInit_;
}

bool QANMacLogUpload::assertInit() const {
    if (hasInit()) return true;
    UPLOAD_ERROR(
        "[QANMacLogUpload] Error: Not initialized! Please call setupWithDeviceId:appId:appKey: "
        "first.");
    return false;
}

void QANMacLogUpload::flushLog() {
    if (!assertInit()) return;
    GHOSLoggerProxy::defaultProxy().flushLog(true);
}

void QANMacLogUpload::setSavePanel(SavePanel panel) {
    std::lock_guard lock(mutex_);
    savePanel_ = std::move(panel);
}

std::string QANMacLogUpload::guidForGHLog() { return deviceId(); }

std::vector<std::string> QANMacLogUpload::whitelistForAutoUploadTags() { return {kDebugUploadTag}; }

void qanlogupload::testing::resetLogUpload() {
    QANMacLogUpload& upload = QANMacLogUpload::sharedInstance();
    upload.extraFileQueue_.sync([] {});
    upload.saveQueue_.sync([] {});
    {
        std::lock_guard lock(upload.mutex_);
        upload.hasInit_ = false;
        upload.deviceId_.clear();
        upload.appId_.clear();
        upload.appKey_.clear();
        upload.savePanel_ = nullptr;
    }
    {
        std::lock_guard lock(upload.storeMutex_);
        upload.tessel_.reset();
    }
    GHLogSDK::sharedInstance().startWithConfig(nullptr);
    GHLogSDK::sharedInstance().setUploadTransport({});
}
