#include "tessel/TesselLog.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessel {
namespace {

struct Record {
    TesselLogLevel level;
    std::string file;
    std::string function;
    std::string message;
};

std::vector<Record>& records() {
    static std::vector<Record> list;
    return list;
}

void recordLog(TesselLogLevel level, const char* file, int, const char* function,
               const std::string& message) {
    records().push_back({level, file, function, message});
}

class TesselLogTest : public ::testing::Test {
  protected:
    void SetUp() override { records().clear(); }
    void TearDown() override {
        setCurrentLogHandler(nullptr);
        setCurrentLogLevel(TesselLogInfo);
    }
};

TEST_F(TesselLogTest, DeliversRecordsAtOrAboveTheCurrentLevel) {
    setCurrentLogHandler(recordLog);
    struct Case {
        TesselLogLevel current;
        TesselLogLevel record;
        bool delivered;
    };
    const Case cases[] = {
        {TesselLogInfo, TesselLogDebug, false},   {TesselLogInfo, TesselLogInfo, true},
        {TesselLogWarning, TesselLogInfo, false}, {TesselLogWarning, TesselLogError, true},
        {TesselLogNone, TesselLogError, false},   {TesselLogDebug, TesselLogDebug, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " " + std::to_string(c.record));
        records().clear();
        setCurrentLogLevel(c.current);
        _TesselLogWithLevel(c.record, "Tessel_IO", "load", 7, "loaded [%s] with %zu", "id",
                            size_t{3});
        ASSERT_EQ(records().size(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            EXPECT_EQ(records()[0].level, c.record);
            EXPECT_EQ(records()[0].file, "Tessel_IO");
            EXPECT_EQ(records()[0].function, "load");
            EXPECT_EQ(records()[0].message, "loaded [id] with 3");
        }
    }
}

TEST_F(TesselLogTest, WritesToStderrWithoutAHandler) {
    struct Case {
        TesselLogLevel level;
        const char* expected;
    };
    for (const Case& c : {Case{TesselLogDebug, "[D] <src:12::fn> text 5\n"},
                          Case{TesselLogWarning, "[W] <src:12::fn> text 5\n"},
                          Case{TesselLogError, "[E] <src:12::fn> text 5\n"}}) {
        setCurrentLogLevel(TesselLogDebug);
        ::testing::internal::CaptureStderr();
        _TesselLogWithLevel(c.level, "src", "fn", 12, "text %d", 5);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected);
    }
    ::testing::internal::CaptureStderr();
    writeLogToStderr(TesselLogNone, "src", 1, "fn", "beyond error");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[N] <src:1::fn> beyond error\n");
}

}  // namespace
}  // namespace tessel
