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
// No upload endpoint exists yet: taken events stay queued in memory (queuedEvents()) and
// nothing leaves the process. Every member may be called from any thread.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "qan/error/qan_error.h"
#include "ziriz/ZirizBaseInfo.h"
#include "ziriz/ZirizEvent.h"
#include "ziriz/ZirizReportConfig.h"

inline constexpr int64_t ZirizReportResultTaken = 0;
inline constexpr int64_t ZirizReportResultSwitchedOff = 2;
inline constexpr int64_t ZirizReportResultNotStarted = 4;

inline constexpr const char* ZirizErrorDomain = "ZirizReport";
inline constexpr int64_t ZirizErrorEmptyAppKey = 201;

struct ZirizReportResult {
    int64_t type = ZirizReportResultTaken;
};

// An event as it waits for upload, with the identifiers that were current when it was taken.
struct ZirizQueuedEvent {
    ZirizEvent event;
    std::string pelinO16;
    std::string pelinO36;
    std::string pelinVersion;
    std::string appVersion;
};

class ZirizReport {
  public:
    static ZirizReport& sharedInstance();

    ZirizReport() = default;
    ZirizReport(const ZirizReport&) = delete;
    ZirizReport& operator=(const ZirizReport&) = delete;

    void setCustomDocumentPath(const std::string& path);
    std::string customDocumentPath() const;

    // Starts once per process; an empty key is refused (code 201), a second start is only
    // logged and keeps the first key. Events held before the start are taken now.
    QANError startWithAppkey(const std::string& appKey, const ZirizReportConfig& config);
    bool isStarted() const;
    std::string mainAppKey() const;

    // Before the start the event is held (type 4) and taken at the start.
    ZirizReportResult reportEvent(const ZirizEvent& event);

    void setPelinO16(const std::string& o16, const std::string& o36);
    void setPelinVersion(const std::string& version);

    // The app version every later event carries; the same as getCommonParams().setAppVersion().
    void setAppVersion(const std::string& version);
    ZirizBaseInfo& getCommonParams();

    std::vector<ZirizQueuedEvent> queuedEvents() const;

  private:
    ZirizQueuedEvent stamped(const ZirizEvent& event) const;

    mutable std::mutex mutex_;
    std::string documentPath_;
    std::string appKey_;
    ZirizReportConfig config_;
    bool started_ = false;
    std::string o16_;
    std::string o36_;
    std::string version_;
    ZirizBaseInfo baseInfo_;
    std::vector<ZirizEvent> held_;
    std::vector<ZirizQueuedEvent> queued_;
};
