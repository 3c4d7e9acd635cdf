#include <cstdint>

#include <gtest/gtest.h>

#include "QANMacLog/QANMacLog.h"
#include "ipc_log.h"
#include "qan/testsupport/test_root.h"

namespace {

const char* touch(bool& touched) {
    touched = true;
    return "argument";
}

TEST(LogGateTest, ArgumentsOfALineBelowTheLoggersLevelAreNeverBuilt) {
    qan::testsupport::TestRoot root;
    QANMacLog::setupIsRelease(true, "piplet.gate", "", QANMacLogLevelWarn);
    struct Case {
        int32_t level;
        bool built;
    };
    const Case cases[] = {
        {1, false}, {piplet::kLogInfo, false}, {piplet::kLogWarn, true}, {piplet::kLogError, true}};
    for (const Case& c : cases) {
        bool touched = false;
        PIPLET_LOG(c.level, "LogGateTest", "%s", touch(touched));
        EXPECT_EQ(c.built, touched) << "level " << c.level;
    }
    // A new set-up with a lower level is honoured at once.
    QANMacLog::setupIsRelease(true, "piplet.gate", "", QANMacLogLevelVerbose);
    bool touched = false;
    PIPLET_LOG(piplet::kLogInfo, "LogGateTest", "%s", touch(touched));
    EXPECT_TRUE(touched);
}

}  // namespace
