#include "ziriz/ZirizReport.h"

#include <string>

#include <gtest/gtest.h>

namespace {

ZirizEvent event(const std::string& code) {
    return ZirizEvent::realTimeEventWithCode(code, "key", {{"n", 1}});
}

TEST(ZirizReport, EmptyKeyIsRefusedAndLeavesTheSdkUnstarted) {
    ZirizReport report;
    QANError err = report.startWithAppkey("", ZirizReportConfig());
    EXPECT_EQ(err, (QANError{"ZirizReport", 201, "【Start】appKey must be not nil."}));
    EXPECT_FALSE(report.isStarted());
}

TEST(ZirizReport, EventsBeforeStartAreHeldThenTakenWithCurrentIdentifiers) {
    ZirizReport report;
    EXPECT_EQ(report.reportEvent(event("early")).type, ZirizReportResultNotStarted);
    report.setPelinO16("q16", "q36");
    report.setPelinVersion("v1");
    EXPECT_FALSE(report.startWithAppkey("main", ZirizReportConfig()));
    EXPECT_FALSE(report.startWithAppkey("second", ZirizReportConfig()));
    EXPECT_EQ(report.mainAppKey(), "main");
    EXPECT_EQ(report.reportEvent(event("late")).type, ZirizReportResultTaken);

    auto queued = report.queuedEvents();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].event.code(), "early");
    EXPECT_EQ(queued[1].event.code(), "late");
    for (const auto& q : queued) {
        EXPECT_EQ(q.pelinO16, "q16");
        EXPECT_EQ(q.pelinO36, "q36");
        EXPECT_EQ(q.pelinVersion, "v1");
        EXPECT_EQ(q.event.params(), nlohmann::json({{"n", 1}}));
    }
}

TEST(ZirizReport, SwitchedOffReportingRefusesEvents) {
    ZirizReport report;
    ZirizReportConfig config;
    config.eventReportEnabled = false;
    EXPECT_FALSE(report.startWithAppkey("main", config));
    EXPECT_EQ(report.reportEvent(event("x")).type, ZirizReportResultSwitchedOff);
    EXPECT_TRUE(report.queuedEvents().empty());
}

TEST(ZirizEvent, ParametersThatAreNotAnObjectBecomeEmpty) {
    for (const nlohmann::json& params :
         {nlohmann::json::array({1}), nlohmann::json(), nlohmann::json("text")}) {
        auto e = ZirizEvent::realTimeEventWithCode("c", "k", params);
        EXPECT_EQ(e.params(), nlohmann::json::object()) << params.dump();
        EXPECT_TRUE(e.isRealTime());
        EXPECT_TRUE(e.isSuccess());
    }
}

}  // namespace
