#include "Servalo/ServaloLog.h"

#include <ostream>
#include <regex>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "qan/testsupport/stderr_capture.h"
#include "qan/testsupport/test_root.h"

namespace servalo {
namespace {

struct LevelCase {
    const char* name;
    LogLevel threshold;
    LogLevel level;
    bool written;

    friend void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }
};

class LogLevels : public ::testing::TestWithParam<LevelCase> {
  protected:
    ~LogLevels() override { setLogThreshold(LogLevel::Debug); }
};

TEST_P(LogLevels, LinesBelowTheThresholdAreNeitherFormattedNorWritten) {
    const LevelCase& c = GetParam();
    qan::testsupport::TestRoot root;
    setLogThreshold(c.threshold);
    int evaluated = 0;
    qan::testsupport::StderrCapture capture(root.path() / "stderr");
    SERVALO_LOG(c.level, "line %d", ++evaluated);
    const std::string text = capture.Take();
    EXPECT_EQ(evaluated, c.written ? 1 : 0);
    EXPECT_EQ(text.find("line 1") != std::string::npos, c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LogLevels,
    ::testing::Values(LevelCase{"DebugUnderInfo", LogLevel::Info, LogLevel::Debug, false},
                      LevelCase{"InfoUnderInfo", LogLevel::Info, LogLevel::Info, true},
                      LevelCase{"DebugUnderDebug", LogLevel::Debug, LogLevel::Debug, true},
                      LevelCase{"WarnUnderError", LogLevel::Error, LogLevel::Warn, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServaloLog, LinesCarryTimeProcessAndLevel) {
    qan::testsupport::TestRoot root;
    qan::testsupport::StderrCapture capture(root.path() / "stderr");
    SERVALO_LOG(LogLevel::Warn, "first %d", 1);
    SERVALO_LOG(LogLevel::Debug, "second %s", "two");
    const std::string text = capture.Take();
    const std::string pid = std::to_string(::getpid());
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Servalo\[)" + pid +
                          R"(\] \[(WARN|DEBUG)\] (first 1|second two)\n)");
    std::smatch first;
    ASSERT_TRUE(std::regex_search(text, first, line)) << text;
    EXPECT_EQ(first.position(0), 0);
    EXPECT_EQ(first[1], "WARN");
    const std::string rest = first.suffix();
    std::smatch second;
    ASSERT_TRUE(std::regex_match(rest, second, line)) << rest;
    EXPECT_EQ(second[2], "second two");
}

TEST(ServaloLog, LongLinesAreWrittenWhole) {
    qan::testsupport::TestRoot root;
    const std::string body(10000, 'b');
    qan::testsupport::StderrCapture capture(root.path() / "stderr");
    SERVALO_LOG(LogLevel::Error, "%s|end", body.c_str());
    const std::string text = capture.Take();
    EXPECT_NE(text.find(body + "|end\n"), std::string::npos);
}

}  // namespace
}  // namespace servalo
