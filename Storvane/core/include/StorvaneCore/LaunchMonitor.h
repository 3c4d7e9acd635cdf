#pragma once
// How long the store takes from process creation until the home page first shows content,
// stage by stage: a breakdown in the log and one "launch_timing" event per launch.
//
//   LaunchMonitor::sharedMonitor().markStage(LaunchMonitor::kWillFinishLaunching);  // starts
//   ...
//   LaunchMonitor::sharedMonitor().markStage(LaunchMonitor::kHomeViewDidRender);    // reports
//
// A launch that never shows the home content (the window is hidden, nothing renders within
// 10 s of the main window's first draw, the store quits) is reported as a fall-off with the
// last stage reached; a fall-off or a launch over 30 s may also upload the day's logs when the
// remote switch allows it. In background mode stops are ignored until the store is in front.
// Times are milliseconds since 2001-01-01. Main thread only; the render time-out fires on the
// main queue.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "StorvaneCore/LaunchTimingReportParams.h"
#include "StorvaneCore/QANStoreReportSink.h"
#include "qan/dispatch/timer.h"
#include "qan/notify/observer_token.h"

namespace qan::dispatch {
class Queue;
}

class LaunchMonitor {
  public:
    enum Stage : int {
        kProcessStart = 0,
        kClassesLoaded = 1,
        kWillFinishLaunching = 2,
        kStartLaunching = 3,
        kStartLoadHome = 4,
        kDidFinishLaunching = 5,
        kMainWindowWillDraw = 6,
        kHomeViewDidRender = 7,
    };
    static constexpr std::chrono::milliseconds kRenderTimeout{10000};
    static constexpr double kSlowLaunchMs = 30000;

    // Every empty member takes the running program's.
    struct Environment {
        QANStoreReportSink report;
        std::function<double()> nowMs;           // ms since 2001
        std::function<double()> processStartMs;  // LaunchEarlyTimeRecorder
        std::function<double()> classLoadMs;     // LaunchEarlyTimeRecorder
        std::function<bool()> uploadSwitchOn;    // "key_upload_launch_falloff_log_v2"
        std::function<void(const std::string& summary)> uploadTodayLog;  // diagnostic log
        qan::dispatch::Queue* mainQueue = nullptr;
        std::chrono::milliseconds renderTimeout = kRenderTimeout;
    };

    static LaunchMonitor& sharedMonitor();
    // The next sharedMonitor() makes a new monitor.
    static void resetSharedMonitor();

    LaunchMonitor();
    explicit LaunchMonitor(Environment environment);
    ~LaunchMonitor();
    LaunchMonitor(const LaunchMonitor&) = delete;
    LaunchMonitor& operator=(const LaunchMonitor&) = delete;

    static std::string stageName(int stage);

    void markStage(int stage);
    void stopMonitoringWithReason(const std::optional<std::string>& reason);
    void cancelMonitoring();

    // -1 when never recorded.
    double getStageDuration(int stage) const;
    double getTotalDuration() const;
    std::map<std::string, double> getAllStageDurations() const;

    void startMonitoring();
    void startRenderTimeoutIfNeeded(std::chrono::milliseconds timeout);
    void flushOngoingStage();
    void printLaunchReport() const;
    LaunchTimingReportParams reportWithFalloff(bool falloff, std::optional<int> lastStage,
                                               const std::optional<std::string>& reason);
    void uploadLaunchLogIfNeededWithReportParams(const LaunchTimingReportParams& params,
                                                 const std::optional<std::string>& reason);

    bool isMonitoring() const { return monitoring_; }
    bool hasReachedRender() const { return reachedRender_; }
    bool hasReportedFalloff() const { return reportedFalloff_; }

  private:
    void resetMeasurement();

    Environment env_;
    double launchStartTime_ = 0;
    std::map<int, double> stageStartTimes_;
    std::map<int, double> stageDurations_;
    double lastStageTime_ = 0;
    int lastStageKey_ = -1;
    bool monitoring_ = false;
    bool reachedRender_ = false;
    bool reportedFalloff_ = false;
    std::unique_ptr<qan::dispatch::Timer> renderTimeoutTimer_;
    qan::notify::ObserverToken willTerminate_;
};
