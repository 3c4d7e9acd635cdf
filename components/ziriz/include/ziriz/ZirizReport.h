#pragma once
// The analytics SDK: one instance per process that queues events with the device identifiers
// known when each was reported.
//
//   auto& report = ZirizReport::sharedInstance();
//   report.setCustomDocumentPath(applicationSupport / bundleId);
//   if (QANError err = report.startWithAppkey(appKey, ZirizReportConfig())) log(err.message);
//   report.setPelinO16(q16, q36);
//   if (report.reportEvent(event).type != ZirizReportResultTaken) ...
//
// No upload endpoint exists yet: taken events wait in a bounded queue in memory, where the
// oldest give way to newer ones (counted in droppedEventCount() and in the log); an upload
// drains it with takeQueuedEvents(). Nothing leaves the process. Every member may be called
// from any thread.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "qan/error/qan_error.h"
#include "ziriz/ZirizBaseInfo.h"
#include "ziriz/ZirizEvent.h"
#include "ziriz/ZirizEventQueue.h"
#include "ziriz/ZirizReportConfig.h"

namespace ziriz::testing {
void resetReport();
}

inline constexpr int64_t ZirizReportResultTaken = 0;
inline constexpr int64_t ZirizReportResultSwitchedOff = 2;
inline constexpr int64_t ZirizReportResultNotStarted = 4;
// The event alone is larger than the queue's byte bound.
inline constexpr int64_t ZirizReportResultTooLarge = 5;

inline constexpr const char* ZirizErrorDomain = "ZirizReport";
inline constexpr int64_t ZirizErrorEmptyAppKey = 201;

struct ZirizReportResult {
    int64_t type = ZirizReportResultTaken;
};

class ZirizReport {
  public:
    static ZirizReport& sharedInstance();

    // Events held before the start and events taken afterwards are each bounded by `limits`.
    explicit ZirizReport(ZirizQueueLimits limits = ZirizQueueLimits{});
    ZirizReport(const ZirizReport&) = delete;
    ZirizReport& operator=(const ZirizReport&) = delete;

    void setCustomDocumentPath(const std::string& path);
    std::string customDocumentPath() const;

    // Starts once per process; an empty key is refused (code 201), a second start is only
    // logged and keeps the first key. Events held before the start are taken now.
    QANError startWithAppkey(const std::string& appKey, const ZirizReportConfig& config);
    bool isStarted() const;
    std::string mainAppKey() const;

    // Before the start the event is held (type 4) and taken at the start. An event larger than
    // the byte bound is refused (type 5).
    ZirizReportResult reportEvent(const ZirizEvent& event);

    void setPelinO16(const std::string& o16, const std::string& o36);
    void setPelinVersion(const std::string& version);

    // The app version every later event carries; the same as getCommonParams().setAppVersion().
    void setAppVersion(const std::string& version);
    ZirizBaseInfo& getCommonParams();

    // The taken events, oldest first.
    std::vector<ZirizQueuedEvent> queuedEvents() const;
    // The same, leaving the queue empty: for the upload.
    std::vector<ZirizQueuedEvent> takeQueuedEvents();
    // Events dropped so far to make room for newer ones, held or taken.
    uint64_t droppedEventCount() const;

  private:
    friend void ziriz::testing::resetReport();

    ZirizQueuedEvent stamped(const ZirizEvent& event) const;
    ZirizReportResult enqueue(ZirizEventQueue& queue, ZirizQueuedEvent event);

    mutable std::mutex mutex_;
    std::string documentPath_;
    std::string appKey_;
    ZirizReportConfig config_;
    bool started_ = false;
    std::string o16_;
    std::string o36_;
    std::string version_;
    ZirizBaseInfo baseInfo_;
    // Unstamped: the identifiers are those current at the start.
    ZirizEventQueue held_;
    ZirizEventQueue queued_;
};
