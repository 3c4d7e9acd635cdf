// The upload of the logs while the device identifier stays empty.

#include <chrono>

#include "DataReportLog.h"
#include "QANMacDataReport/QANMacDataReport.h"
#include "QANMacSentu/QANMacSentu.h"
#include "QANMacTessel/QANMacTessel.h"

namespace {

constexpr double kUploadInterval = 86400;
constexpr double kLogsBeforeCheck = 7200;

double now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

bool QANMacDataReport::hasUploadedSentu36EmptyInLast24Hours() const {
    const double last = QANMacTessel::publicTessel().getDoubleForKey(
        QANMacDataReportSentu36EmptyLastUploadTimeKey, 0);
    const double elapsed = now() - last;
    // A time in the future (the clock was set back) does not block uploads for good.
    return last > 0 && elapsed >= 0 && elapsed < kUploadInterval;
}

void QANMacDataReport::checkAndUploadForEmptySentu36() {
    QANMacDataReportHooks hooks;
    {
        std::lock_guard lock(mutex_);
        if (uploadedInLifecycle_ || uploadRunning_) {
            return;
        }
        hooks = hooks_;
    }
    const std::string sentu36 =
        hooks.sentu36 ? hooks.sentu36() : QANMacSentu::sharedInstance().getSentu36();
    if (!sentu36.empty() || !hooks.services.switchOn("sentu36_empty_log_upload", false) ||
        hasUploadedSentu36EmptyInLast24Hours()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (uploadedInLifecycle_ || uploadRunning_) {
            return;
        }
        uploadRunning_ = true;
    }
    DATA_REPORT_LOG(QANMacLogLevelInfo, "[DataReport] 检测到sentu36为空，开始上报日志");
    const double t = now();
    hooks.services.upload("Sentu36Empty", "sentu36为空异常上报", t - kLogsBeforeCheck, t,
                          [this, t](bool success, const std::string&) {
                              QANMacTessel::publicTessel().setDouble(
                                  t, QANMacDataReportSentu36EmptyLastUploadTimeKey);
                              {
                                  std::lock_guard lock(mutex_);
                                  uploadedInLifecycle_ = true;
                                  uploadRunning_ = false;
                              }
                              DATA_REPORT_LOG(QANMacLogLevelInfo,
                                              "[DataReport] sentu36为空日志上报结果: %@",
                                              success ? "1" : "0");
                          });
}
