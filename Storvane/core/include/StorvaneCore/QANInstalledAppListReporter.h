#pragma once
// The list of native apps found in the applications folder, sent in batches of 10 once, and
// again whenever the remote configuration announces a newer generation time.
//
//   QANInstalledAppListReporter::sharedInstance().startReportIfNeeded();
//
// All work (the gates, the batches one second apart, the completion) runs on the reporter's
// serial queue "com.qan.installed.applist.report", which also keeps one run at a time. The
// generation time of the last complete run is kept in the user defaults; a run cut short
// stores nothing, so the next check sends the whole list again.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "StorvaneCore/QANStoreReportSink.h"
#include "StorvanePackages/QANDmgStateMonitor.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/dispatch/timer.h"
#include "qan/notify/observer_token.h"

class QANStoreDefaults;

class QANInstalledAppListReporter {
  public:
    static constexpr const char* kReportedGenTimeKey =
        "kQAN_installedAppList_reportedGenTime_v20260527";
    static constexpr std::size_t kBatchSize = 10;
    static constexpr double kRecheckSeconds = 86400;

    // Every empty member takes the running program's.
    struct Environment {
        QANStoreReportSink report;
        std::function<bool()> switchOn;              // "installed_app_list_report_switch"
        std::function<std::string()> remoteGenTime;  // "installed_app_list_report_gen_time"
        QANStoreDefaults* defaults = nullptr;
        QANDmgStateMonitor* monitor = nullptr;
        std::function<std::string()> generateGenTime;  // local "yyyyMMddHHmmss"
        std::function<double()> now;                   // seconds since 1970
        std::chrono::milliseconds batchSpacing{1000};
    };

    static QANInstalledAppListReporter& sharedInstance();

    QANInstalledAppListReporter();
    explicit QANInstalledAppListReporter(Environment environment);
    QANInstalledAppListReporter(const QANInstalledAppListReporter&) = delete;
    QANInstalledAppListReporter& operator=(const QANInstalledAppListReporter&) = delete;

    void startReportIfNeeded();
    // The application became active: a check once a day.
    void onAppDidBecomeActive();

    // Steps, run on the reporter's queue.
    void checkAndReport();
    bool shouldReport();
    std::string generateGenTime();
    void reportApps(const std::vector<AppInfo>& apps, const std::string& genTime);
    void reportBatch(const std::vector<AppInfo>& batch, const std::string& genTime, long batchCount,
                     long appCount, long currBatch);
    void onReportCompleted(const std::string& genTime);

    // Waits for the work queued so far (not for batches still to come).
    void flush();
    bool isReporting();

  private:
    Environment env_;
    double lastCheckTime_ = 0;
    bool isReporting_ = false;  // on the queue only
    qan::dispatch::SerialQueue reportQueue_{"com.qan.installed.applist.report"};
    std::mutex timersMutex_;
    std::vector<std::unique_ptr<qan::dispatch::Timer>> batchTimers_;
    qan::notify::ObserverToken becameActive_;
};
