#include "ReportingTestFixture.h"

#include "QANMacCrell/testing/CrellReset.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/testing/LoggersReset.h"
#include "QANMacTessel/QANMacTessel.h"
#include "QANMacTessel/testing/StoresReset.h"

namespace reporting_testing {

void ReportingTest::SetUp() {
    QANMacLog::setupIsRelease(false, "reporting", "", QANMacLogLevelVerbose);
    QANMacLog::registerBypassHandler([this](QANMacLogLevel level, const std::string& tag,
                                            const std::string&, const std::string&, int32_t,
                                            const std::string& message) {
        std::lock_guard lock(mutex_);
        lines_.push_back({level, tag, message});
    });
    QANMacTessel::setupIsRelease(true, std::string(), std::string());
}

void ReportingTest::TearDown() {
    qanmac_crell::testing::resetCrell();
    qanmac_tessel::testing::resetStores();
    qanmaclog::testing::resetLoggers();
}

bool ReportingTest::logged(const std::string& tag, int64_t level,
                           const std::string& message) const {
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_) {
        if (line.tag == tag && line.level == level && line.message == message) {
            return true;
        }
    }
    return false;
}

std::vector<UploadCall> ReportingTest::uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
}

QANMacServiceHooks ReportingTest::hooks(std::map<std::string, bool> switches, bool success,
                                        std::string errMsg) {
    QANMacServiceHooks hooks;
    hooks.isSwitchOn = [switches](const std::string& key, bool defaultValue) {
        auto it = switches.find(key);
        return it == switches.end() ? defaultValue : it->second;
    };
    hooks.uploadMainLogs = [this, success, errMsg](const std::string& tag,
                                                   const std::string& summary, double start,
                                                   double end, QANMacLogUploadCompletion done) {
        {
            std::lock_guard lock(mutex_);
            uploads_.push_back({tag, summary, start, end});
        }
        done(success, errMsg);
    };
    return hooks;
}

}  // namespace reporting_testing
