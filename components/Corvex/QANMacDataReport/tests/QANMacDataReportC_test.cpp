#include "QANMacDataReport/QANMacDataReportC.h"

#include <string>

#include <gtest/gtest.h>

#include "QANMacDataReport/QANMacDataReport.h"
#include "QANMacDataReport/testing/DataReportReset.h"
#include "ReportingTestFixture.h"
#include "ziriz/ZirizReport.h"

namespace {

using nlohmann::json;

class QANMacDataReportCTest : public reporting_testing::ReportingTest {
  protected:
    void TearDown() override {
        qanmac_data_report::testing::resetDataReport();
        ReportingTest::TearDown();
    }
};

// The entries drive the process-wide facade and SDK, so the whole story runs in one test.
TEST_F(QANMacDataReportCTest, EntriesReportThroughTheSharedFacade) {
    QANMacDataReportC_Setup(nullptr, true);
    EXPECT_FALSE(QANMacDataReport::sharedInstance().checkSetUp());
    QANMacDataReportC_Setup("analytics-key", true);
    QANMacDataReport::sharedInstance().setCommonParamsBlock([] { return json{{"c", 1}}; });

    const struct {
        const char* name;  // null: the entry without a name
        const char* data;
        json expected;
    } cases[] = {
        {nullptr, R"({"a":"x"})", json{{"a", "x"}, {"c", 1}}},
        {nullptr, "[1,2]", json{{"c", 1}}},
        {nullptr, "{broken", json{{"c", 1}}},
        {nullptr, nullptr, json{{"c", 1}}},
        {"named", R"({"a":"x"})", json{{"a", "x"}, {"c", 1}, {"event_name", "named"}}},
        {"", "\"text\"", json{{"c", 1}}},
    };
    for (const auto& c : cases) {
        if (c.name) {
            QANMacDataReportC_ReportEventWithName("CODE", c.name, c.data);
        } else {
            QANMacDataReportC_ReportEvent("CODE", c.data);
        }
        auto queued = ZirizReport::sharedInstance().queuedEvents();
        ASSERT_FALSE(queued.empty()) << (c.data ? c.data : "null");
        EXPECT_EQ(queued.back().event.params(), c.expected) << (c.data ? c.data : "null");
        EXPECT_EQ(queued.back().event.appKey(), "analytics-key");
    }
}

}  // namespace
