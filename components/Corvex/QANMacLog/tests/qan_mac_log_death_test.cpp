#include <cstdlib>

#include <gtest/gtest.h>

#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/QANMacLogC.h"
#include "qan_mac_log_fixture.h"

namespace {

using qanmaclog::testing::QANMacLogTest;

// Each death test runs in a freshly started copy of the program, so no default logger exists.
class QANMacLogDeathTest : public QANMacLogTest {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        QANMacLogTest::SetUp();
    }
};

TEST_F(QANMacLogDeathTest, SharedInstanceBeforeSetUpEndsTheProcess) {
    EXPECT_DEATH(QANMacLog::sharedInstance(),
                 "Logger for identifier 'com.velmora.qan.mac.log.default' not found.*\n"
                 ".*\\[QANMacLog\\]\\[FATAL\\] 默认日志系统未初始化");
}

TEST_F(QANMacLogDeathTest, CLogfBeforeSetUpIsRefusedWithAWarning) {
    EXPECT_EXIT(
        {
            QANMacLogC_Logf(2, "T", "f.c", "g", 1, "too early %d", 1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "\\[QANMacLog\\]\\[WARN\\] Logger for identifier 'com.velmora.qan.mac.log.default' not "
        "found");
}

}  // namespace
