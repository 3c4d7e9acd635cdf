#include "tarn/comm/relogger_record.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture_appender.h"
#include "tarn/comm/xmessage.h"

namespace {

using tarn::comm::testing::CapturedRecord;
using tarn::comm::testing::CaptureTest;
using tarn::comm::testing::TakeCaptured;

class ReLoggerTest : public CaptureTest {
  protected:
    static ReLogger Make() { return ReLogger(kLevelInfo, "Tag", "/src/x.cc", "Run", 7, true); }
    std::vector<CapturedRecord> Written() { return TakeCaptured(); }
};

struct PlaceholderCase {
    const char* format;
    const char* relogger_text;
    bool raised;
    const char* xmessage_text;
};

const PlaceholderCase kPlaceholderCases[] = {
    {"a=%0 b=%_", "a=1 b=2", false, "a=1 b=2"},
    {"%1 %_", "2 2", false, "2 2"},
    {"%_%_", "12", false, "12"},
    {"100%%", "100%", false, "100%"},
    {"%q!", "{!!! void ReLogger::DoTypeSafeFormat: %q not fit mode !!!}q!", true, "q!"},
    {"%_%_%_", "12{!!! void ReLogger::DoTypeSafeFormat: _args[2] == NULL !!!}", true, "12"},
    {"%9", "{!!! void ReLogger::DoTypeSafeFormat: _args[9] == NULL !!!}", true, ""},
    {"%3", "{!!! void ReLogger::DoTypeSafeFormat: _args[3]->str() == NULL !!!}", true, "(null)"},
    {"end%", "end{!!! void ReLogger::DoTypeSafeFormat: % not fit mode !!!}", true, "end"},
};

class Placeholders : public ::testing::TestWithParam<PlaceholderCase> {
  protected:
    void SetUp() override {
        relogger_SetAppender(&tarn::comm::testing::CaptureAppender);
        TakeCaptured();
    }
    void TearDown() override { relogger_SetAppender(nullptr); }

    // Slots: "1", "2", none, a null text.
    string_cast one_{"1"}, two_{"2"}, null_text_{static_cast<const char*>(nullptr)};
    const string_cast* slots_[4] = {&one_, &two_, nullptr, &null_text_};
};

TEST_P(Placeholders, ReLoggerRaisesBadArgumentsToFatal) {
    const PlaceholderCase& c = GetParam();
    ReLogger(kLevelInfo, "T", "f", "g", 1, false).DoTypeSafeFormat(c.format, slots_, 4);
    auto records = TakeCaptured();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, c.relogger_text);
    EXPECT_EQ(records[0].level, c.raised ? kLevelFatal : kLevelInfo);
}

TEST_P(Placeholders, XMessageSkipsBadArguments) {
    const PlaceholderCase& c = GetParam();
    XMessage message;
    message.DoTypeSafeFormat(c.format, slots_, 4);
    EXPECT_EQ(message.String(), c.xmessage_text);
}

INSTANTIATE_TEST_SUITE_P(Formats, Placeholders, ::testing::ValuesIn(kPlaceholderCases));

TEST_F(ReLoggerTest, WritesOneRecordWhenDestroyed) {
    { Make() << "a" << 3 >> "<"; }
    { ReLogger(kLevelWarn, "T", "f", "g", 1, false)(TypeSafeFormat(), "%_ of %_", 2, 5u); }
    auto records = Written();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "<a3");
    EXPECT_EQ(records[0].level, kLevelInfo);
    EXPECT_EQ(records[0].tag, "Tag");
    EXPECT_EQ(records[0].file, "/src/x.cc");
    EXPECT_EQ(records[0].function, "Run");
    EXPECT_EQ(records[0].line, 7);
    EXPECT_NE(records[0].time_sec, 0);
    EXPECT_EQ(records[1].text, "2 of 5");
    EXPECT_EQ(records[1].level, kLevelWarn);
}

TEST_F(ReLoggerTest, EmptyMessageWritesNothing) {
    { ReLogger logger = Make(); }
    { Make() << ""; }
    EXPECT_TRUE(Written().empty());
}

TEST_F(ReLoggerTest, BadTextsLeaveNoticesAndRaiseTheLevel) {
    struct Case {
        void (*build)(ReLogger&);
        const char* text;
    };
    const Case cases[] = {
        {[](ReLogger& r) { r << "x" << static_cast<const char*>(nullptr); },
         "x{!!! ReLogger& ReLogger::operator<<(const string_cast& _value): _value.str() == NULL "
         "!!!}"},
        {[](ReLogger& r) { r << "x" >> static_cast<const char*>(nullptr); },
         "{!!! ReLogger& ReLogger::operator>>(const string_cast& _value): _value.str() == NULL "
         "!!!}x"},
        {[](ReLogger& r) { r(static_cast<const char*>(nullptr)); },
         "{!!! ReLogger& ReLogger::operator()(const char* _format, ...): _format == NULL !!!}"},
        {[](ReLogger& r) {
             va_list none{};
             r.VPrintf(nullptr, none);
         },
         "{!!! ReLogger& ReLogger::operator()(const char* _format, va_list _list): _format == "
         "NULL !!!}"},
    };
    for (const Case& c : cases) {
        {
            ReLogger logger = Make();
            c.build(logger);
        }
        auto records = Written();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].text, c.text);
        EXPECT_EQ(records[0].level, kLevelFatal);
    }
}

TEST_F(ReLoggerTest, PrintfPiecesAreCutAt4095Bytes) {
    const std::string long_text(5000, 'l');
    { Make()("%s", long_text.c_str())("%d", 1); }
    auto records = Written();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, std::string(4095, 'l') + "1");
}

TEST_F(ReLoggerTest, AssertionsGoThroughTheAssertionChannel) {
    { Make().Assert("len<16*1024")(TypeSafeFormat(), "input_str:%_", "abc"); }
    { Make().Assert("ok()"); }
    auto records = Written();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "[ASSERT(len<16*1024)]input_str:abc");
    EXPECT_EQ(records[0].level, kLevelFatal);
    EXPECT_EQ(records[0].tag, "tarn::comm");
    EXPECT_EQ(records[0].function, "Run");
    EXPECT_EQ(records[1].text, "[ASSERT(ok())]");
}

TEST_F(ReLoggerTest, HookAndFilterMayDropOrChangeTheRecord) {
    auto drop = [](ReLoggerInfo_t&, std::string&) { return false; };
    auto shout = [](ReLoggerInfo_t& info, std::string& log) {
        info.level = kLevelError;
        log += "!";
        return true;
    };
    { ReLogger(kLevelInfo, "T", "f", "g", 1, false, drop) << "gone"; }
    { ReLogger(kLevelInfo, "T", "f", "g", 1, false, drop).Assert("x"); }
    { ReLogger(kLevelInfo, "T", "f", "g", 1, false, shout) << "hey"; }
    relogger_SetFilter([](ReLoggerInfo_t*, const char* log) { return log[0] == 'k' ? 1 : 0; });
    { Make() << "kept"; }
    { Make() << "filtered"; }

    auto records = Written();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "hey!");
    EXPECT_EQ(records[0].level, kLevelError);
    EXPECT_EQ(records[1].text, "kept");
}

TEST_F(ReLoggerTest, MergedBuildersEmitOnce) {
    {
        ReLogger a = Make();
        ReLogger b(kLevelError, "T", "f", "g", 1, false);
        a << "a";
        b << "b";
        b.Assert("cond");
        a << b;
        EXPECT_EQ(a.Message(), "ab");
        EXPECT_EQ(a.Info().level, kLevelError);
        EXPECT_EQ(b.Message(), "");
    }
    {
        ReLogger a(kLevelDebug, "T", "f", "g", 1, false);
        ReLogger b = Make();
        a << "1";
        b << "2";
        a >> b;
        EXPECT_EQ(b.Message(), "21");
        EXPECT_EQ(b.Info().level, kLevelInfo);
        a << a;
        EXPECT_EQ(a.Message(), "");
    }
    auto records = Written();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "[ASSERT(cond)]ab");
    EXPECT_EQ(records[1].text, "21");
}

TEST(XMessageText, BuildsWithoutLogging) {
    XMessage message;
    message("%d-", 4) << "a" << static_cast<const char*>(nullptr) >> "[";
    message(static_cast<const char*>(nullptr));
    message(TypeSafeFormat(), "%_/%_", 1.5, true);
    EXPECT_EQ(message.String(), "[4-a1.5/true");
}

TEST(StringCast, RendersValuesAsText) {
    struct Case {
        string_cast value;
        const char* text;
    };
    const std::string owned = "owned";
    const Case cases[] = {
        {string_cast(-5), "-5"},
        {string_cast(7u), "7"},
        {string_cast(static_cast<int64_t>(-9000000000LL)), "-9000000000"},
        {string_cast(true), "true"},
        {string_cast('c'), "c"},
        {string_cast(0.25), "0.25"},
        {string_cast(owned), "owned"},
        {string_cast(std::string("temp")), "temp"},
        {string_cast("lit"), "lit"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.value.str(), c.text);
    EXPECT_EQ(string_cast(static_cast<const char*>(nullptr)).str(), nullptr);
    EXPECT_EQ(std::string(string_cast(static_cast<const void*>(&owned)).str()).rfind("0x", 0), 0u);
}

}  // namespace
