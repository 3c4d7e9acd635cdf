#include <string>

#include <gtest/gtest.h>

#include "QANMacLog/QANMacLog.h"
#include "qan_mac_log_fixture.h"

namespace {

using qanmaclog::testing::QANMacLogTest;

struct LineCase {
    QANMacLogLevel level;
    const char* tag;
    const char* file;
    const char* func;
    int32_t line;
    std::optional<std::string> message;
    std::string expected;
};

TEST_F(QANMacLogTest, StandardOutputModePrintsOneExactLinePerRecord) {
    QANMacLog::setupLoggerWithIdentifierWithDisableRelogSwitch("test.stdout", true, uniqueId(), "",
                                                               2, true);
    auto logger = QANMacLog::loggerForIdentifier("test.stdout");
    ASSERT_NE(nullptr, logger);
    const LineCase cases[] = {
        {2, "Net", "/src/net/conn.cpp", "connect", 41, "up",
         "[INFO][Net][conn.cpp:41][connect] up\n"},
        {0, "V", "a.cpp", "f", 1, "v", "[VERBOSE][V][a.cpp:1][f] v\n"},
        {5, "F", "dir/b.mm", "g", -2, "x y", "[FATAL][F][b.mm:-2][g] x y\n"},
        {7, "T", "c.cpp", "h", 3, "seven", "[UNKNOWN][T][c.cpp:3][h] seven\n"},
        {2, nullptr, nullptr, nullptr, 0, std::nullopt, "[INFO][][:0][] (nil)\n"},
        {3, "中文", "z.cpp", "z", 9, "日志 %d", "[WARN][中文][z.cpp:9][z] 日志 %d\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, stderrOf([&] {
                      logger->log(c.level, c.tag, c.file, c.func, c.line, c.message);
                  }));
    }
}

TEST_F(QANMacLogTest, StandardOutputModeFormatsBeforePrintingAndCallsNoBypass) {
    QANMacLog::setupLoggerWithIdentifierWithDisableRelogSwitch("test.stdout.fmt", true, uniqueId(),
                                                               "", 2, true);
    auto logger = QANMacLog::loggerForIdentifier("test.stdout.fmt");
    ASSERT_NE(nullptr, logger);
    bool bypassed = false;
    QANMacLog::registerBypassHandler([&](auto...) { bypassed = true; });
    EXPECT_EQ("[ERROR][Tag][m.cpp:8][main] 3 apples from Ann\n", stderrOf([&] {
                  logger->log(4, "Tag", "m.cpp", "main", 8, "%d apples from %@", 3, "Ann");
              }));
    EXPECT_FALSE(bypassed);
}

}  // namespace
