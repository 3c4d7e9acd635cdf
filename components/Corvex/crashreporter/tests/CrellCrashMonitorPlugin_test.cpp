#include "crashreporter/CrellCrashMonitorPlugin.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "crashreporter/testing/MonitorsReset.h"

namespace {

using nlohmann::json;

struct ExceptionCase {
    const char* label;
    std::optional<std::string> name;
    std::optional<json> callStack;
    std::optional<json> extraInfo;
    bool written;
    std::string expectedName;
    std::vector<std::string> expectedStack;
    json expectedExtra;
};

class CrashMonitorTest : public ::testing::Test {
  protected:
    void TearDown() override { crashreporter::testing::resetCrashMonitor(); }
};

TEST_F(CrashMonitorTest, CustomExceptionShapesAreCheckedBeforeWriting) {
    const ExceptionCase cases[] = {
        {"full",
         "Parse",
         json::array({"f()", "g()"}),
         json{{"file", "a"}},
         true,
         "Parse",
         {"f()", "g()"},
         json{{"file", "a"}}},
        {"stack that is an object", "Parse", json{{"f", 1}}, std::nullopt, false, "", {}, {}},
        {"stack with a number", "Parse", json::array({"f()", 3}), std::nullopt, false, "", {}, {}},
        {"no stack, no name",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         true,
         "CustomException",
         {},
         json::object()},
        {"empty name, extra a list",
         "",
         json::array(),
         json::array({1}),
         true,
         "CustomException",
         {},
         json::object()},
    };
    CrellCrashMonitorPlugin::setUserValue("beta", "qanChannel");
    for (const auto& c : cases) {
        CrellCrashMonitorPlugin::reportExceptionWithCategory(2, c.name, "why", c.callStack,
                                                             c.extraInfo, false);
        auto reports = CrellCrashMonitorPlugin::takeReports();
        if (!c.written) {
            EXPECT_TRUE(reports.empty()) << c.label;
            continue;
        }
        ASSERT_EQ(reports.size(), 1u) << c.label;
        const auto& r = reports[0];
        EXPECT_EQ(r.kind, CrellMonitorReport::Kind::CustomException) << c.label;
        EXPECT_EQ(r.category, 2u) << c.label;
        EXPECT_EQ(r.name, c.expectedName) << c.label;
        EXPECT_EQ(r.reason, "why") << c.label;
        EXPECT_EQ(r.callStack, c.expectedStack) << c.label;
        EXPECT_EQ(r.userInfo, json({{"UserExceptionInfo", c.expectedExtra}})) << c.label;
        EXPECT_EQ(r.userValues.at("qanChannel"), "beta") << c.label;
    }
}

TEST_F(CrashMonitorTest, SwitchedOffReportsAreNotWritten) {
    CrellCrashMonitorPlugin::setUserExceptionEnabled(false);
    CrellCrashMonitorPlugin::reportExceptionWithCategory(1, "x", "y", std::nullopt, std::nullopt,
                                                         false);
    CrellCrashMonitorPlugin::reportUnhandledCrash(0, "Abort", "r", {"a"});
    auto reports = CrellCrashMonitorPlugin::takeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, CrellMonitorReport::Kind::UnhandledCrash);
    EXPECT_EQ(reports[0].name, "Abort");
    EXPECT_EQ(reports[0].callStack, std::vector<std::string>{"a"});

    CrellCrashMonitorPlugin::setUnhandledCrashReportEnabled(false);
    CrellCrashMonitorPlugin::reportUnhandledCrash(0, "Abort", "r", {"a"});
    EXPECT_TRUE(CrellCrashMonitorPlugin::takeReports().empty());
}

TEST_F(CrashMonitorTest, UserValuesReplaceAndRemove) {
    CrellCrashMonitorPlugin::setUserValue("1", "k");
    CrellCrashMonitorPlugin::setUserValue("2", "k");
    CrellCrashMonitorPlugin::setUserValue("ignored", std::nullopt);
    EXPECT_EQ(CrellCrashMonitorPlugin::userValues().at("k"), "2");
    CrellCrashMonitorPlugin::setUserValue(std::nullopt, "k");
    EXPECT_EQ(CrellCrashMonitorPlugin::userValues().count("k"), 0u);
}

}  // namespace
