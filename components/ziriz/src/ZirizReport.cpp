#include "ziriz/ZirizReport.h"

#include "QANMacLog/QANMacLogC.h"
#include "ziriz/testing/ReportReset.h"

namespace {

// A full queue drops on every new event; the log says so at the first drop and then once per
// this many, each time with the running count.
constexpr uint64_t kDropsPerLogLine = 100;

constexpr int32_t kLogWarn = 3;

}  // namespace

ZirizReport::ZirizReport(ZirizQueueLimits limits) : held_(limits), queued_(limits) {}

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
    for (ZirizQueuedEvent& held : held_.take()) {
        if (config_.eventReportEnabled) {
            enqueue(queued_, stamped(held.event));
        }
    }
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
        const ZirizReportResult result = enqueue(held_, ZirizQueuedEvent{event, {}, {}, {}, {}});
        return result.type == ZirizReportResultTaken
                   ? ZirizReportResult{ZirizReportResultNotStarted}
                   : result;
    }
    if (!config_.eventReportEnabled) {
        return {ZirizReportResultSwitchedOff};
    }
    return enqueue(queued_, stamped(event));
}

ZirizReportResult ZirizReport::enqueue(ZirizEventQueue& queue, ZirizQueuedEvent event) {
    const uint64_t droppedBefore = held_.dropped() + queued_.dropped();
    const std::string code = event.event.code();
    switch (queue.push(std::move(event))) {
        case ZirizEventQueue::Pushed::Taken:
            break;
        case ZirizEventQueue::Pushed::TakenDroppingOlder: {
            const uint64_t dropped = held_.dropped() + queued_.dropped();
            if (droppedBefore == 0 ||
                droppedBefore / kDropsPerLogLine != dropped / kDropsPerLogLine) {
                QANMacLogC_Logf(kLogWarn, "ZirizReport", __FILE__, __func__, __LINE__,
                                "【Queue】full (%zu events, %zu bytes at most): oldest events "
                                "dropped, %llu in all",
                                queue.limits().maxEvents, queue.limits().maxBytes,
                                static_cast<unsigned long long>(dropped));
            }
            break;
        }
        case ZirizEventQueue::Pushed::TooLarge:
            QANMacLogC_Logf(kLogWarn, "ZirizReport", __FILE__, __func__, __LINE__,
                            "【Queue】event %s refused: larger than the queue (%zu bytes)",
                            code.c_str(), queue.limits().maxBytes);
            return {ZirizReportResultTooLarge};
    }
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
    return queued_.events();
}

std::vector<ZirizQueuedEvent> ZirizReport::takeQueuedEvents() {
    std::lock_guard lock(mutex_);
    return queued_.take();
}

uint64_t ZirizReport::droppedEventCount() const {
    std::lock_guard lock(mutex_);
    return held_.dropped() + queued_.dropped();
}

ZirizQueuedEvent ZirizReport::stamped(const ZirizEvent& event) const {
    return ZirizQueuedEvent{event, o16_, o36_, version_, baseInfo_.appVersion()};
}

void ziriz::testing::resetReport() {
    ZirizReport& report = ZirizReport::sharedInstance();
    std::lock_guard lock(report.mutex_);
    report.documentPath_.clear();
    report.appKey_.clear();
    report.config_ = {};
    report.started_ = false;
    report.o16_.clear();
    report.o36_.clear();
    report.version_.clear();
    report.baseInfo_.setAppVersion("");
    report.held_ = ZirizEventQueue(report.held_.limits());
    report.queued_ = ZirizEventQueue(report.queued_.limits());
}
