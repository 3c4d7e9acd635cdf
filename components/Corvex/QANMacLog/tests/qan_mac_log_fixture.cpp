#include "qan_mac_log_fixture.h"

#include "QANMacLog/testing/LoggersReset.h"
#include "tarn/log/testing/block_reader.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/testsupport/stderr_capture.h"

namespace qanmaclog::testing {

void QANMacLogTest::SetUp() {
    static int runs = 0;
    run_ = ++runs;
    qan::lifecycle::ProcessIdentity identity;
    identity.bundleIdentifier = kBundleId;
    ASSERT_TRUE(qan::lifecycle::ProcessIdentity::set(identity));
}

void QANMacLogTest::TearDown() { qanmaclog::testing::resetLoggers(); }

std::string QANMacLogTest::uniqueId(const std::string& suffix) const {
    std::string id = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : id) {
        if (c == '/') c = '_';
    }
    return id + std::to_string(run_) + suffix;
}

std::string QANMacLogTest::readBack(const std::string& dir) const {
    QANMacLog::flushAllLogs();
    return tarn::log::testing::DecodeDir(dir);
}

std::string QANMacLogTest::stderrOf(const std::function<void()>& action) const {
    qan::testsupport::StderrCapture capture(root_.path() / "stderr.txt");
    action();
    return capture.Take();
}

}  // namespace qanmaclog::testing
