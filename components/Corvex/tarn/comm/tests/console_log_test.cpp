#include "tarn/comm/console_log.h"

#include <string>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"
#include "qan/testsupport/stderr_capture.h"

namespace {

using qan::testsupport::StderrCapture;

std::string Console(const ReLoggerInfo_t* info, const char* text) {
    qan::testsupport::TestRoot root;
    StderrCapture capture(root.path() / "stderr");
    ConsoleLog(info, text);
    return capture.Take();
}

TEST(ConsoleLine, RendersByteExact) {
    ReLoggerInfo_t full = RELOGGER_INFO_INIT;
    full.level = kLevelInfo;
    full.thread_name = "main";
    full.tag = "Net";
    full.sequence = "17";
    full.file = "/src/a/Conn.m";
    full.function = "-[Conn open]";
    full.line = 42;
    full.time = {1704078245, 0};

    ReLoggerInfo_t empty = RELOGGER_INFO_INIT;
    empty.level = kLevelWarn;

    ReLoggerInfo_t stray = RELOGGER_INFO_INIT;
    stray.level = 9;
    stray.extra = "x";

    struct Case {
        const ReLoggerInfo_t* info;
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {&full, "ok", "[I][main][Net][17][][[Conn.m, -[Conn open], 42] ok\n"},
        {&empty, "hi\n", "[W][][][][][[, , 0] hi\n"},
        {&stray, "", "[][][][][x][[, , 0] \n"},
        {nullptr, "ok", ""},
        {&full, nullptr, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Console(c.info, c.text), c.expected);
}

TEST(ConsoleLine, IsCutAt16383Bytes) {
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    info.level = kLevelError;
    const std::string text(20000, 't');
    std::string line = Console(&info, text.c_str());
    EXPECT_EQ(line.size(), 16383u + 1);
    EXPECT_EQ(line.back(), '\n');
}

}  // namespace
