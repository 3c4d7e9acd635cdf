#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ziriz/ZirizBaseInterface.h"
#include "ziriz/ZirizReport.h"
#include "ziriz/testing/ReportReset.h"

namespace {

TEST(ZirizBaseInfo, AppVersionIsCarriedByEventsTakenAfterItWasSet) {
    ZirizReport report;
    ASSERT_FALSE(report.startWithAppkey("main", ZirizReportConfig()));
    report.reportEvent(ZirizEvent::realTimeEventWithCode("before", "main", {}));
    report.setAppVersion("3.2.0");
    report.reportEvent(ZirizEvent::realTimeEventWithCode("middle", "main", {}));
    report.getCommonParams().setAppVersion("3.3.0");
    report.reportEvent(ZirizEvent::realTimeEventWithCode("after", "main", {}));

    auto queued = report.queuedEvents();
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].appVersion, "");
    EXPECT_EQ(queued[1].appVersion, "3.2.0");
    EXPECT_EQ(queued[2].appVersion, "3.3.0");
    EXPECT_EQ(report.getCommonParams().appVersion(), "3.3.0");
}

class ZirizBaseInterfaceTest : public ::testing::Test {
  protected:
    void TearDown() override { ziriz::testing::resetReport(); }
};

TEST_F(ZirizBaseInterfaceTest, SetsTheSharedVersionAndIgnoresNoneAndEmpty) {
    ZirizBaseInterface::setAppVersion("1.0.7");
    ZirizBaseInterface::setAppVersion(std::nullopt);
    ZirizBaseInterface::setAppVersion(std::string());
    EXPECT_EQ(ZirizReport::sharedInstance().getCommonParams().appVersion(), "1.0.7");
}

}  // namespace
