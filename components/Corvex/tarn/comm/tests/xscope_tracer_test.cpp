#include "tarn/comm/xscope_tracer.h"

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "capture_appender.h"

namespace {

using tarn::comm::testing::CaptureTest;
using tarn::comm::testing::TakeCaptured;

class ScopeTracer : public CaptureTest {};

TEST_F(ScopeTracer, WritesEntryAndExitRecords) {
    relogger_SetLevel(kLevelInfo);
    {
        XScopeTracer tracer(kLevelInfo, "Sync", "Sync", "/src/s.cc", "Run", 3, "go");
        tracer.Exit("done");
    }
    { XScopeTracer tracer(kLevelWarn, "T", "Quiet", "f", "g", 1, nullptr); }
    auto records = TakeCaptured();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].text, "-> Sync go");
    EXPECT_EQ(records[0].tag, "Sync");
    EXPECT_EQ(records[0].function, "Run");
    EXPECT_EQ(records[0].line, 3);
    EXPECT_TRUE(std::regex_match(records[1].text, std::regex(R"(<- Sync \+\d+, done)")))
        << records[1].text;
    EXPECT_EQ(records[2].text, "-> Quiet ");
    EXPECT_TRUE(std::regex_match(records[3].text, std::regex(R"(<- Quiet \+\d+, )")));
}

TEST_F(ScopeTracer, DecidesOnceAtConstruction) {
    relogger_SetLevel(kLevelWarn);
    {
        XScopeTracer tracer(kLevelInfo, "T", "Below", "f", "g", 1, nullptr);
        relogger_SetLevel(kLevelVerbose);
    }
    EXPECT_TRUE(TakeCaptured().empty());
}

TEST_F(ScopeTracer, FilterAndLongNames) {
    relogger_SetFilter([](ReLoggerInfo_t*, const char*) { return 0; });
    { XScopeTracer tracer(kLevelInfo, "T", "Filtered", "f", "g", 1, nullptr); }
    EXPECT_TRUE(TakeCaptured().empty());

    relogger_SetFilter(nullptr);
    const std::string name(200, 'n');
    { XScopeTracer tracer(kLevelInfo, "T", name.c_str(), "f", "g", 1, "e"); }
    auto records = TakeCaptured();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "-> " + std::string(127, 'n') + " e");
}

}  // namespace
