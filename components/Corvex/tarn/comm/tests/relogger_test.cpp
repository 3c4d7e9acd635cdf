#include "tarn/comm/relogger.h"

#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "capture_appender.h"

namespace {

using tarn::comm::testing::CaptureTest;
using tarn::comm::testing::TakeCaptured;

class ReloggerFrontEnd : public CaptureTest {};

TEST_F(ReloggerFrontEnd, ThresholdComparesAsUnsigned) {
    struct Case {
        TLogLevel threshold;
        TLogLevel level;
        bool enabled;
    };
    const Case cases[] = {
        {kLevelInfo, kLevelDebug, false}, {kLevelInfo, kLevelInfo, true},
        {kLevelInfo, kLevelFatal, true},  {kLevelNone, kLevelFatal, false},
        {kLevelNone, kLevelNone, true},   {kLevelNone, -1, true},
        {kLevelVerbose, -1, true},        {-1, kLevelFatal, false},
    };
    for (const Case& c : cases) {
        relogger_SetLevel(c.threshold);
        EXPECT_EQ(relogger_Level(), c.threshold);
        EXPECT_EQ(relogger_IsEnabledFor(c.level), c.enabled)
            << "threshold " << c.threshold << " level " << c.level;
    }
}

TEST_F(ReloggerFrontEnd, SetAppenderReturnsThePreviousOne) {
    relogger_appender_t mine = [](const ReLoggerInfo_t*, const char*) {};
    EXPECT_EQ(relogger_SetAppender(mine), &tarn::comm::testing::CaptureAppender);
    EXPECT_EQ(relogger_SetAppender(&tarn::comm::testing::CaptureAppender), mine);
}

TEST_F(ReloggerFrontEnd, WriteFillsIdentitiesOnlyWhenAllAreUnset) {
    ReLoggerInfo_t unset = RELOGGER_INFO_INIT;
    unset.level = kLevelInfo;
    ReLoggerInfo_t given = unset;
    given.pid = 1;
    given.tid = -1;
    given.maintid = -1;

    relogger_Write(&unset, "a");
    relogger_Write(&given, "b");

    auto records = TakeCaptured();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].pid, getpid());
    EXPECT_EQ(records[0].tid, relogger_tid());
    EXPECT_EQ(records[0].tid, records[0].maintid) << "the test body runs on the main thread";
    EXPECT_EQ(records[0].level, kLevelInfo);
    EXPECT_EQ(records[1].pid, 1);
    EXPECT_EQ(records[1].tid, -1);
    // The caller's record is only read.
    EXPECT_EQ(unset.pid, -1);
}

TEST_F(ReloggerFrontEnd, OtherThreadsAreNotTheMainThread) {
    int64_t tid = 0;
    std::thread other([&] { tid = relogger_tid(); });
    other.join();
    EXPECT_NE(tid, relogger_maintid());
    EXPECT_EQ(relogger_maintid(), relogger_tid());
}

TEST_F(ReloggerFrontEnd, NullTextBecomesAFatalNotice) {
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    info.level = kLevelDebug;
    relogger_Write(&info, nullptr);
    relogger_Write(nullptr, nullptr);
    relogger_Print(&info, nullptr);
    relogger_Print(nullptr, nullptr);

    auto records = TakeCaptured();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].level, kLevelFatal);
    EXPECT_EQ(records[0].text, "NULL == _log");
    EXPECT_FALSE(records[1].has_info);
    EXPECT_EQ(records[1].text, "NULL == _log");
    EXPECT_EQ(records[2].level, kLevelFatal);
    EXPECT_EQ(records[2].text, "NULL == _format");
    EXPECT_FALSE(records[3].has_info);
    EXPECT_EQ(records[3].text, "NULL == _format");
    EXPECT_EQ(info.level, kLevelDebug);
}

TEST_F(ReloggerFrontEnd, PrintFormatsAndCutsAt4095Bytes) {
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    const std::string long_text(5000, 'z');
    relogger_Print(&info, "n=%d %s", 7, "x");
    relogger_Print(&info, "%s", long_text.c_str());
    auto records = TakeCaptured();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "n=7 x");
    EXPECT_EQ(records[1].text, std::string(4095, 'z'));
}

TEST_F(ReloggerFrontEnd, WithoutAppenderWritesAreDropped) {
    relogger_SetAppender(nullptr);
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    relogger_Write(&info, nullptr);
    EXPECT_EQ(info.pid, -1);
    EXPECT_EQ(info.level, kLevelNone);
    relogger_SetAppender(&tarn::comm::testing::CaptureAppender);
    EXPECT_TRUE(TakeCaptured().empty());
}

TEST_F(ReloggerFrontEnd, FilterIsStoredForTheBuilders) {
    relogger_filter_t filter = [](ReLoggerInfo_t*, const char*) { return 0; };
    EXPECT_EQ(relogger_GetFilter(), nullptr);
    relogger_SetFilter(filter);
    EXPECT_EQ(relogger_GetFilter(), filter);
    // The front end itself does not consult it.
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    relogger_Write(&info, "kept");
    EXPECT_EQ(TakeCaptured().size(), 1u);
}

}  // namespace
