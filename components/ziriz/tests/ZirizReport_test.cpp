#include "ziriz/ZirizReport.h"

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/testing/LoggersReset.h"
#include "qan/testsupport/test_root.h"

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

// An event that takes exactly `bytes` in the queue (at least 11).
ZirizEvent sized(const std::string& code, std::size_t bytes) {
    const std::size_t fixed = code.size() + 1 + std::string(R"({"p":""})").size();
    return ZirizEvent::realTimeEventWithCode(code, "k", {{"p", std::string(bytes - fixed, 'x')}});
}

std::vector<std::string> codes(const std::vector<ZirizQueuedEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.event.code());
    return out;
}

TEST(ZirizReport, TheQueueKeepsTheNewestEventsWithinItsCountAndByteBounds) {
    struct Pushed {
        const char* code;
        std::size_t bytes;
        int64_t type;
    };
    const struct {
        const char* label;
        ZirizQueueLimits limits;
        std::vector<Pushed> events;
        std::vector<std::string> kept;
        uint64_t dropped;
    } cases[] = {
        {"below both bounds",
         {3, 300},
         {{"a", 100, 0}, {"b", 100, 0}, {"c", 100, 0}},
         {"a", "b", "c"},
         0},
        {"count bound drops the oldest",
         {3, 10000},
         {{"a", 20, 0}, {"b", 20, 0}, {"c", 20, 0}, {"d", 20, 0}, {"e", 20, 0}},
         {"c", "d", "e"},
         2},
        {"byte bound drops the oldest",
         {100, 250},
         {{"a", 100, 0}, {"b", 100, 0}, {"c", 100, 0}},
         {"b", "c"},
         1},
        {"a large event drops as many as it needs",
         {100, 300},
         {{"a", 50, 0}, {"b", 50, 0}, {"c", 50, 0}, {"d", 260, 0}},
         {"d"},
         3},
        {"an event as large as the byte bound fits alone",
         {100, 200},
         {{"a", 50, 0}, {"b", 200, 0}},
         {"b"},
         1},
        {"an event larger than the byte bound is refused and drops nothing",
         {100, 200},
         {{"a", 50, 0}, {"big", 201, ZirizReportResultTooLarge}, {"b", 50, 0}},
         {"a", "b"},
         0},
        {"room for one event", {1, 10000}, {{"a", 20, 0}, {"b", 20, 0}}, {"b"}, 1},
    };
    for (const auto& c : cases) {
        ZirizReport report(c.limits);
        ASSERT_FALSE(report.startWithAppkey("main", ZirizReportConfig()));
        for (const auto& e : c.events) {
            const ZirizEvent event = sized(e.code, e.bytes);
            ASSERT_EQ(zirizEventBytes(event), e.bytes) << c.label;
            EXPECT_EQ(report.reportEvent(event).type, e.type) << c.label << ": " << e.code;
        }
        EXPECT_EQ(codes(report.queuedEvents()), c.kept) << c.label;
        EXPECT_EQ(report.droppedEventCount(), c.dropped) << c.label;
    }
}

TEST(ZirizReport, EventsHeldBeforeTheStartAreBoundedToo) {
    ZirizReport report(ZirizQueueLimits{2, 10000});
    for (const char* code : {"a", "b", "c"}) {
        EXPECT_EQ(report.reportEvent(event(code)).type, ZirizReportResultNotStarted);
    }
    report.setPelinO16("q16", "q36");
    ASSERT_FALSE(report.startWithAppkey("main", ZirizReportConfig()));
    auto queued = report.queuedEvents();
    EXPECT_EQ(codes(queued), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(queued.at(0).pelinO36, "q36") << "held events carry the identifiers of the start";
    EXPECT_EQ(report.droppedEventCount(), 1u);
}

TEST(ZirizReport, TakingTheQueueEmptiesItForLaterEvents) {
    ZirizReport report(ZirizQueueLimits{2, 10000});
    ASSERT_FALSE(report.startWithAppkey("main", ZirizReportConfig()));
    for (const char* code : {"a", "b", "c"}) report.reportEvent(event(code));
    EXPECT_EQ(codes(report.takeQueuedEvents()), (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(report.queuedEvents().empty());
    report.reportEvent(event("d"));
    report.reportEvent(event("e"));
    EXPECT_EQ(codes(report.takeQueuedEvents()), (std::vector<std::string>{"d", "e"}));
    EXPECT_EQ(report.droppedEventCount(), 1u) << "taking is not dropping";
}

// The logger the drop lines go to, set up in a private root and dropped again.
class ZirizReportLog : public ::testing::Test {
  protected:
    void SetUp() override { QANMacLog::setupIsRelease(false, "ziriz", "", QANMacLogLevelVerbose); }
    void TearDown() override { qanmaclog::testing::resetLoggers(); }

    qan::testsupport::TestRoot root_;
};

// Every drop is counted, but a queue that stays full does not write a line per event.
TEST_F(ZirizReportLog, DropsAreLoggedWithTheirCountAtTheFirstAndThenEveryHundredth) {
    std::mutex mutex;
    std::vector<std::string> lines;
    QANMacLog::registerBypassHandler([&](QANMacLogLevel, const std::string& tag, const std::string&,
                                         const std::string&, int32_t, const std::string& message) {
        std::lock_guard lock(mutex);
        if (tag == "ZirizReport") lines.push_back(message);
    });
    ZirizReport report(ZirizQueueLimits{1, 10000});
    ASSERT_FALSE(report.startWithAppkey("main", ZirizReportConfig()));
    for (int i = 0; i <= 200; ++i) report.reportEvent(event("e" + std::to_string(i)));
    QANMacLog::registerBypassHandler(nullptr);

    EXPECT_EQ(report.droppedEventCount(), 200u);
    const std::string full =
        "【Queue】full (1 events, 10000 bytes at most): oldest events dropped, ";
    EXPECT_EQ(lines, (std::vector<std::string>{full + "1 in all", full + "100 in all",
                                               full + "200 in all"}));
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
