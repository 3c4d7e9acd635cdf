#include "ziriz/ZirizReport.h"

#include "QANMacLog/QANMacLogC.h"

ZirizReport& ZirizReport::sharedInstance() {
    static ZirizReport instance;
    return instance;
}

void ZirizReport::setCustomDocumentPath(const std::string& path) {
    std::lock_guard lock(mutex_);
    documentPath_ = path;
}

std::string ZirizReport::customDocumentPath() const {
    std::lock_guard lock(mutex_);
    return documentPath_;
}

QANError ZirizReport::startWithAppkey(const std::string& appKey, const ZirizReportConfig& config) {
    if (appKey.empty()) {
        return QANError{ZirizErrorDomain, ZirizErrorEmptyAppKey,
                        "【Start】appKey must be not nil."};
    }
    std::lock_guard lock(mutex_);
    if (started_) {
        QANMacLogC_Logf(3, "ZirizReport", __FILE__, __func__, __LINE__,
                        "【Start】already started with appKey %s", appKey_.c_str());
        return {};
    }
    appKey_ = appKey;
    config_ = config;
    started_ = true;
    for (const ZirizEvent& event : held_) {
        if (config_.eventReportEnabled) {
            queued_.push_back(stamped(event));
        }
    }
    held_.clear();
    return {};
}

bool ZirizReport::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::string ZirizReport::mainAppKey() const {
    std::lock_guard lock(mutex_);
    return appKey_;
}

ZirizReportResult ZirizReport::reportEvent(const ZirizEvent& event) {
    std::lock_guard lock(mutex_);
    if (!started_) {
        held_.push_back(event);
        return {ZirizReportResultNotStarted};
    }
    if (!config_.eventReportEnabled) {
        return {ZirizReportResultSwitchedOff};
    }
    queued_.push_back(stamped(event));
    return {ZirizReportResultTaken};
}

void ZirizReport::setPelinO16(const std::string& o16, const std::string& o36) {
    std::lock_guard lock(mutex_);
    o16_ = o16;
    o36_ = o36;
}

void ZirizReport::setPelinVersion(const std::string& version) {
    std::lock_guard lock(mutex_);
    version_ = version;
}

void ZirizReport::setAppVersion(const std::string& version) { baseInfo_.setAppVersion(version); }

ZirizBaseInfo& ZirizReport::getCommonParams() { return baseInfo_; }

std::vector<ZirizQueuedEvent> ZirizReport::queuedEvents() const {
    std::lock_guard lock(mutex_);
    return queued_;
}

ZirizQueuedEvent ZirizReport::stamped(const ZirizEvent& event) const {
    return ZirizQueuedEvent{event, o16_, o36_, version_, baseInfo_.appVersion()};
}
