#include "tarn/comm/relogger_assert.h"

#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "capture_appender.h"
#include "tarn/comm/relogger.h"

namespace {

using tarn::comm::testing::CapturedRecord;
using tarn::comm::testing::CaptureTest;
using tarn::comm::testing::TakeCaptured;

class AssertChannel : public CaptureTest {
  protected:
    CapturedRecord Only() {
        auto records = TakeCaptured();
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? CapturedRecord{} : records[0];
    }
};

TEST_F(AssertChannel, RecordsAreFatalWithTheLibraryTag) {
    __ASSERT("/src/buf.cc", 12, "Write", "0 <= _pos");
    CapturedRecord record = Only();
    EXPECT_EQ(record.text, "[ASSERT(0 <= _pos)]");
    EXPECT_EQ(record.level, kLevelFatal);
    EXPECT_EQ(record.tag, "tarn::comm");
    EXPECT_EQ(record.file, "/src/buf.cc");
    EXPECT_EQ(record.function, "Write");
    EXPECT_EQ(record.line, 12);
    EXPECT_EQ(record.pid, getpid());
    EXPECT_NE(record.time_sec, 0);
}

TEST_F(AssertChannel, MessagesFollowTheExpression) {
    struct Case {
        void (*write)();
        const char* text;
    };
    const Case cases[] = {
        {[] { __ASSERT2("f", 1, "g", "0 == ret", "err:%d", 22); }, "[ASSERT(0 == ret)]err:22"},
        {[] { TARN_ASSERT2(1 + 1 == 3, "%s", "sum"); }, "[ASSERT(1 + 1 == 3)]sum"},
        {[] { TARN_ASSERT(1 + 1 == 3); }, "[ASSERT(1 + 1 == 3)]"},
        {[] { TARN_ASSERT(1 + 1 == 2); }, nullptr},
    };
    for (const Case& c : cases) {
        c.write();
        auto records = TakeCaptured();
        if (c.text == nullptr) {
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].text, c.text);
    }
}

TEST_F(AssertChannel, AssertTakesTheMessageAsPlainText) {
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    info.level = kLevelDebug;
    info.tag = "Mine";
    info.file = "a.cc";
    info.function = "Run";
    info.line = 9;
    relogger_Assert(&info, "ok()", "100%s done %n");
    CapturedRecord record = Only();
    EXPECT_EQ(record.text, "[ASSERT(ok())]100%s done %n");
    EXPECT_EQ(record.level, kLevelFatal);
    EXPECT_EQ(record.tag, "tarn::comm");
    EXPECT_EQ(record.file, "a.cc");
    EXPECT_EQ(record.function, "Run");
    EXPECT_EQ(record.line, 9);

    relogger_AssertP(&info, "ok()", "%d%%", 50);
    EXPECT_EQ(Only().text, "[ASSERT(ok())]50%");
}

TEST_F(AssertChannel, TextIsCutAt4095Bytes) {
    const std::string message(5000, 'm');
    __ASSERT2("f", 1, "g", "e", "%s", message.c_str());
    std::string text = Only().text;
    EXPECT_EQ(text.size(), 4095u);
    EXPECT_EQ(text.rfind("[ASSERT(e)]mmm", 0), 0u);
}

}  // namespace
