#include "QANMacCrell/QANMacCrellC.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacCrell/QANMacCrell.h"
#include "QANMacLog/QANMacLog.h"
#include "ReportingTestFixture.h"
#include "crashreporter/CrellCrashMonitorPlugin.h"

namespace {

using Kind = CrellMonitorReport::Kind;

class QANMacCrellCTest : public reporting_testing::ReportingTest {};

// The entries drive the process-wide facade, so the whole story runs in one test.
TEST_F(QANMacCrellCTest, EntriesDriveTheSharedFacade) {
    QANMacCrellC_ReportException(1, "Early", "r", nullptr, nullptr, 0);
    QANMacCrellC_ReportUnhandledCrash("Early", "r", nullptr);
    EXPECT_TRUE(CrellCrashMonitorPlugin::takeReports().empty());
    EXPECT_TRUE(logged("CrellAdaptor", QANMacLogLevelError, "[Crell] 未初始化，无法上报异常！"));
    EXPECT_TRUE(
        logged("CrellAdaptor", QANMacLogLevelError, "[Crell] 未初始化，无法上报 UnhandledCrash！"));

    // Handlers stay out of the test process.
    QANMacCrell::sharedInstance().disableCrashMonitor();
    QANMacCrellC_Setup("app-id", "app-key", "device", nullptr, nullptr, true);
    ASSERT_TRUE(QANMacCrell::sharedInstance().isInitialized());
    QANMacCrellC_UpdateUserIdentifier("user-9");
    EXPECT_EQ(Crell::sharedInstance().userIdentifier(), "user-9");
    QANMacCrellC_SetUserValue("cohort", "beta");
    QANMacCrellC_SetUserValue(nullptr, "lost");
    EXPECT_EQ(CrellCrashMonitorPlugin::userValues().at("cohort"), "beta");
    EXPECT_EQ(CrellCrashMonitorPlugin::userValues().count("lost"), 0u);

    const struct {
        const char* label;
        const char* stack;
        const char* extra;
        bool written;
        std::vector<std::string> expectedStack;
        nlohmann::json expectedExtra;
    } exceptions[] = {
        {"both valid",
         R"j(["f()","g()"])j",
         R"({"file":"a"})",
         true,
         {"f()", "g()"},
         {{"file", "a"}}},
        {"stack is an object", R"({"f":1})", nullptr, false, {}, {}},
        {"stack does not parse", "[oops", "{oops", true, {}, nlohmann::json::object()},
        {"extra is a list", nullptr, "[1,2]", true, {}, nlohmann::json::object()},
    };
    for (const auto& c : exceptions) {
        QANMacCrellC_ReportException(3, "Parse", "bad", c.stack, c.extra, 0);
        auto reports = CrellCrashMonitorPlugin::takeReports();
        ASSERT_EQ(reports.size(), c.written ? 1u : 0u) << c.label;
        if (c.written) {
            EXPECT_EQ(reports[0].kind, Kind::CustomException) << c.label;
            EXPECT_EQ(reports[0].category, 3u) << c.label;
            EXPECT_EQ(reports[0].callStack, c.expectedStack) << c.label;
            EXPECT_EQ(reports[0].userInfo["UserExceptionInfo"], c.expectedExtra) << c.label;
        }
    }

    const struct {
        const char* stack;
        std::vector<std::string> expected;
    } unhandled[] = {
        {R"(["a","b"])", {"a", "b"}},
        {R"(["a",1])", {}},
        {R"({"a":1})", {}},
        {nullptr, {}},
    };
    for (const auto& c : unhandled) {
        QANMacCrellC_ReportUnhandledCrash("Abort", nullptr, c.stack);
        auto reports = CrellCrashMonitorPlugin::takeReports();
        ASSERT_EQ(reports.size(), 1u) << (c.stack ? c.stack : "null");
        EXPECT_EQ(reports[0].kind, Kind::UnhandledCrash);
        EXPECT_EQ(reports[0].category, 0u);
        EXPECT_EQ(reports[0].name, "Abort");
        EXPECT_EQ(reports[0].callStack, c.expected) << (c.stack ? c.stack : "null");
        EXPECT_EQ(reports[0].userValues.at("cohort"), "beta");
    }
}

}  // namespace
