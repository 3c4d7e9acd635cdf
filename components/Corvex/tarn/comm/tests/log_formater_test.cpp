#include "tarn/comm/log_formater.h"

#include <stdlib.h>
#include <string>
#include <time.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

// 2024-01-01 03:04:05 UTC.
constexpr long kEpoch = 1704078245;

void SetZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
}

ReLoggerInfo_t MainThreadRecord() {
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    info.level = kLevelInfo;
    info.tag = "Net";
    info.sequence = "17";
    info.thread_name = "main";
    info.file = "/src/a/Conn.m";
    info.function = "-[Conn open]";
    info.line = 42;
    info.time = {kEpoch - 8 * 3600, 345678};
    info.pid = 4242;
    info.tid = 1067;
    info.maintid = 1067;
    return info;
}

ReLoggerInfo_t BareRecord() {
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    info.level = kLevelInfo;
    info.pid = 4242;
    info.tid = 1068;
    info.maintid = 1067;
    return info;
}

std::string Format(const ReLoggerInfo_t* info, const char* text, size_t room = 16 * 1024) {
    std::vector<char> memory(room);
    PtrBuffer target(memory.data(), 0, memory.size());
    log_formater(info, text, target);
    EXPECT_EQ(target.Pos(), static_cast<off_t>(target.Length()));
    return std::string(memory.data(), target.Length());
}

struct LineCase {
    const char* name;
    ReLoggerInfo_t (*record)();
    const char* text;
    const char* expected;
};

class LogLineTest : public ::testing::TestWithParam<LineCase> {
  protected:
    void SetUp() override { SetZone("CST-8"); }
};

TEST_P(LogLineTest, RendersByteExact) {
    const LineCase& c = GetParam();
    ReLoggerInfo_t info = c.record();
    EXPECT_EQ(Format(&info, c.text), c.expected);
}

const LineCase kLineCases[] = {
    {"MainThreadWithEverything", MainThreadRecord, "ok",
     "[I][2024-01-01 +80 03:04:05.345][4242, 1067*][main][Net][17][Conn.m, -[Conn open], "
     "42][ok\n"},
    {"OtherThreadNoTextsNoTime", BareRecord, "ok", "[I][][4242, 1068][][][ok\n"},
    {"TextEndingInLineFeedGetsNoSecond", BareRecord, "ok\n", "[I][][4242, 1068][][][ok\n"},
    {"EmptyTextStillEndsTheLine", BareRecord, "", "[I][][4242, 1068][][][\n"},
    {"NullTextIsFatal", BareRecord, nullptr, "[F][][4242, 1068][][][error!! NULL==_logbody\n"},
    {"ExtraWithoutSequence",
     [] {
         ReLoggerInfo_t info = BareRecord();
         info.extra = "x";
         return info;
     },
     "ok", "[I][][4242, 1068][][][x][ok\n"},
    {"FileWithoutFunction",
     [] {
         ReLoggerInfo_t info = BareRecord();
         info.file = "/src/a/Conn.m";
         info.line = 42;
         return info;
     },
     "ok", "[I][][4242, 1068][][][Conn.m, , 42][ok\n"},
    {"FunctionWithoutFile",
     [] {
         ReLoggerInfo_t info = BareRecord();
         info.function = "run";
         info.line = -3;
         return info;
     },
     "ok", "[I][][4242, 1068][][][, run, -3][ok\n"},
    {"BackslashPathIsCut",
     [] {
         ReLoggerInfo_t info = BareRecord();
         info.file = "C:\\src\\a.cc";
         info.line = 1;
         return info;
     },
     "ok", "[I][][4242, 1068][][][a.cc, , 1][ok\n"},
    {"PathEndingInSeparatorIsWhole",
     [] {
         ReLoggerInfo_t info = BareRecord();
         info.file = "src/";
         info.line = 1;
         return info;
     },
     "ok", "[I][][4242, 1068][][][src/, , 1][ok\n"},
    {"IdentitiesShowTheirLow32BitsSigned",
     [] {
         ReLoggerInfo_t info = BareRecord();
         info.pid = 0x100000005LL;
         info.tid = 0xFFFFFFFFLL;
         info.maintid = -1;
         return info;
     },
     "ok", "[I][][5, -1][][][ok\n"},
    {"MainThreadMarkComparesAll64Bits",
     [] {
         ReLoggerInfo_t info = BareRecord();
         info.tid = 0x100000007LL;
         info.maintid = 7;
         return info;
     },
     "ok", "[I][][4242, 7][][][ok\n"},
    {"LevelAboveTableHasNoLetter",
     [] {
         ReLoggerInfo_t info = BareRecord();
         info.level = kLevelNone;
         return info;
     },
     "ok", "[][][4242, 1068][][][ok\n"},
    {"NegativeLevelHasNoLetter",
     [] {
         ReLoggerInfo_t info = BareRecord();
         info.level = -1;
         return info;
     },
     "ok", "[][][4242, 1068][][][ok\n"},
};

INSTANTIATE_TEST_SUITE_P(Lines, LogLineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogLine, HeaderTextsAreCutAt100Bytes) {
    const std::string name(150, 'n');
    ReLoggerInfo_t info = BareRecord();
    info.tag = name.c_str();
    info.thread_name = name.c_str();
    const std::string cut(100, 'n');
    EXPECT_EQ(Format(&info, "ok"), "[I][][4242, 1068][" + cut + "][" + cut + "][ok\n");
}

struct BareCase {
    const char* text;
    const char* expected;
};

TEST(LogLine, WithoutRecordOnlyTheTextAndALineFeed) {
    const BareCase cases[] = {
        {"hello", "hello\n"}, {"", "\n"}, {"a\n", "a\n"}, {nullptr, "error!! NULL==_logbody\n"}};
    for (const BareCase& c : cases) {
        EXPECT_EQ(Format(nullptr, c.text), c.expected) << (c.text ? c.text : "null");
    }
}

struct ZoneCase {
    const char* tz;
    long offset_seconds;
    const char* zone;
};

TEST(LogLine, ZoneIsTheOffsetInTenthsOfAnHour) {
    const ZoneCase cases[] = {
        {"UTC0", 0, "0"},           {"QQQ-8", 8 * 3600, "+80"},  {"QQQ-5:30", 19800, "+55"},
        {"QQQ-5:45", 20700, "+57"}, {"QQQ+5", -5 * 3600, "-50"}, {"QQQ-0:05", 300, "+0"},
        {"QQQ+0:30", -1800, "-5"},  {"QQQ-0:10", 600, "+1"},
    };
    for (const ZoneCase& c : cases) {
        SetZone(c.tz);
        ReLoggerInfo_t info = BareRecord();
        info.time = {kEpoch - c.offset_seconds, 7000};
        std::string expected =
            std::string("[I][2024-01-01 ") + c.zone + " 03:04:05.007][4242, 1068][][][ok\n";
        EXPECT_EQ(Format(&info, "ok"), expected) << c.tz;
    }
}

TEST(LogLine, TextIsLimitedByTheRoomLeft) {
    ReLoggerInfo_t info = BareRecord();
    const std::string header = "[I][][4242, 1068][][][";
    const std::string text(20000, 'x');
    // 6000 bytes of room: the text keeps 130 bytes free after it.
    std::string line = Format(&info, text.c_str(), 6000);
    EXPECT_EQ(line.size(), 6000 - 130 + 1);
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.compare(0, header.size(), header), 0);

    const std::string huge(100000, 'y');
    line = Format(nullptr, huge.c_str(), 200000);
    EXPECT_EQ(line.size(), 65535u + 1);
}

TEST(LogLine, AppendsBehindEarlierLines) {
    std::vector<char> memory(16 * 1024);
    PtrBuffer target(memory.data(), 0, memory.size());
    log_formater(nullptr, "one", target);
    log_formater(nullptr, "two", target);
    EXPECT_EQ(std::string(memory.data(), target.Length()), "one\ntwo\n");
}

TEST(LogLine, FullTargetDropsTheRecordAndLeavesANote) {
    ReLoggerInfo_t info = BareRecord();
    // 5120 free bytes: dropped; 5121: formatted.
    EXPECT_EQ(Format(&info, "ok", 5120), "[F]log_size <= 5*1024, err(1, 2)\n");
    EXPECT_EQ(Format(&info, "ok", 5121), "[I][][4242, 1068][][][ok\n");
    // Without a record the same room is needed.
    EXPECT_EQ(Format(nullptr, "ok", 5120), "[F]log_size <= 5*1024, err(1, 2)\n");

    // Targets with fewer than 128 free bytes get nothing; the next roomy one gets the count.
    std::vector<char> small(100);
    PtrBuffer tiny(small.data(), 0, small.size());
    log_formater(&info, "first", tiny);
    log_formater(&info, nullptr, tiny);
    EXPECT_EQ(tiny.Length(), 0u);
    EXPECT_EQ(Format(&info, "third!", 200), "[F]log_size <= 5*1024, err(3, 6)\n");
    // The note reset the counters.
    EXPECT_EQ(Format(&info, "x", 200), "[F]log_size <= 5*1024, err(1, 1)\n");

    // Not even the line feed goes into a one-byte target.
    std::vector<char> one(1);
    PtrBuffer full(one.data(), 0, one.size());
    log_formater(nullptr, "", full);
    EXPECT_EQ(full.Length(), 0u);
    EXPECT_EQ(Format(nullptr, "yz", 200), "[F]log_size <= 5*1024, err(2, 2)\n");
}

}  // namespace
