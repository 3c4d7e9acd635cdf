#include "QANMacDataReport/QANMacDataReport.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "QANMacLog/QANMacLog.h"
#include "QANMacTessel/QANMacTessel.h"
#include "ReportingTestFixture.h"
#include "SystemDescription.h"
#include "qan/lifecycle/notifications.h"
#include "qan/notify/notification_center.h"
#include "qan/paths/paths.h"
#include "ziriz/ZirizReport.h"

namespace {

using nlohmann::json;
constexpr const char* kTag = "QANMacDataReport";

double now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

class QANMacDataReportTest : public reporting_testing::ReportingTest {
  protected:
    ZirizReport ziriz_;
    QANMacDataReport report_{ziriz_};
};

TEST_F(QANMacDataReportTest, SetupNeedsAKeyAndStartsTheSdkInTheProgramFolder) {
    report_.setupWithAppKey("", true);
    EXPECT_TRUE(logged(kTag, QANMacLogLevelError, "[致命] appKey为空，初始化失败"));
    EXPECT_FALSE(report_.checkSetUp());
    EXPECT_FALSE(ziriz_.isStarted());
    report_.reportEventCode("EARLY", json{{"a", 1}});
    EXPECT_TRUE(
        logged(kTag, QANMacLogLevelError,
               "[致命] QANMacDataReport 未初始化，请先调用 setupWithAppKey:appKey: 初始化"));

    report_.setupWithAppKey("analytics-key", true);
    EXPECT_TRUE(report_.checkSetUp());
    EXPECT_EQ(ziriz_.mainAppKey(), "analytics-key");
    EXPECT_EQ(ziriz_.customDocumentPath(),
              qan::paths::applicationSupport("com.velmora.QANUnknow").string());
    EXPECT_TRUE(std::filesystem::is_directory(ziriz_.customDocumentPath()));
    EXPECT_TRUE(ziriz_.queuedEvents().empty()) << "an event before set-up was kept";
}

TEST_F(QANMacDataReportTest, EventsCarryNameDataAndCommonParameters) {
    const struct {
        const char* label;
        std::optional<std::string> name;
        std::optional<json> data;
        QANMacDataReport::CommonParamsBlock common;
        json expected;
    } cases[] = {
        {"name and data", "open", json{{"from", "menu"}}, nullptr,
         json{{"from", "menu"}, {"event_name", "open"}}},
        {"empty name", "", json{{"from", "menu"}}, nullptr, json{{"from", "menu"}}},
        {"common value wins", std::nullopt, json{{"uid", "event"}, {"x", 1}},
         [] {
             return json{{"uid", "common"}};
         },
         json{{"uid", "common"}, {"x", 1}}},
        {"data that is a list", std::nullopt, json::array({1, 2}),
         [] {
             return json{{"uid", "common"}};
         },
         json{{"uid", "common"}}},
        {"common block answers none", "n", std::nullopt, [] { return std::optional<json>(); },
         json{{"event_name", "n"}}},
        {"common block answers a list", std::nullopt, json{{"a", 1}},
         [] { return json::array({1}); }, json{{"a", 1}}},
    };
    report_.setupWithAppKey("analytics-key", false);
    report_.setPelinO16("q16", "q36");
    report_.setPelinVersion("v7");
    for (const auto& c : cases) {
        report_.setCommonParamsBlock(c.common);
        report_.reportEventCode("CODE", c.name, c.data);
        auto queued = ziriz_.queuedEvents();
        ASSERT_FALSE(queued.empty()) << c.label;
        EXPECT_EQ(queued.back().event.code(), "CODE") << c.label;
        EXPECT_EQ(queued.back().event.appKey(), "analytics-key") << c.label;
        EXPECT_TRUE(queued.back().event.isRealTime()) << c.label;
        EXPECT_EQ(queued.back().event.params(), c.expected) << c.label;
        EXPECT_EQ(queued.back().pelinO36, "q36") << c.label;
        EXPECT_EQ(queued.back().pelinVersion, "v7") << c.label;
    }
    EXPECT_TRUE(logged(kTag, QANMacLogLevelDebug,
                       "realReport evenCode = CODE, params = {\"event_name\":\"open\",\"from\":"
                       "\"menu\"}"));
}

TEST_F(QANMacDataReportTest, RefusedEventIsLogged) {
    ZirizReportConfig off;
    off.eventReportEnabled = false;
    ASSERT_FALSE(ziriz_.startWithAppkey("earlier", off));
    report_.setupWithAppKey("analytics-key", true);
    report_.reportEventCode("CODE", std::nullopt);
    EXPECT_TRUE(ziriz_.queuedEvents().empty());
    EXPECT_TRUE(
        logged(kTag, QANMacLogLevelError, "reportEventByZiriz failed, type = 2, eventName = CODE"));
}

TEST_F(QANMacDataReportTest, EmptyDeviceIdUploadsLogsAtMostOncePerDay) {
    const struct {
        const char* label;
        std::string sentu36;
        bool switchOn;
        std::optional<double> lastUploadAgo;
        bool uploads;
    } cases[] = {
        {"empty id, switch on, never uploaded", "", true, std::nullopt, true},
        {"empty id, switch on, a day and more ago", "", true, 90000, true},
        {"empty id, switch on, an hour ago", "", true, 3600, false},
        {"empty id, switch on, stamp in the future", "", true, -3600, true},
        {"empty id, switch off", "", false, std::nullopt, false},
        {"id present", "0000-1111", true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto& store = QANMacTessel::publicTessel();
        store.removeValueForKey(QANMacDataReportSentu36EmptyLastUploadTimeKey);
        if (c.lastUploadAgo) {
            store.setDouble(now() - *c.lastUploadAgo,
                            QANMacDataReportSentu36EmptyLastUploadTimeKey);
        }
        QANMacDataReport report(ziriz_);
        report.setHooks({hooks({{"sentu36_empty_log_upload", c.switchOn}}, false, "refused"),
                         [id = c.sentu36] { return id; }});
        const size_t before = uploads().size();
        const double start = now();
        report.checkAndUploadForEmptySentu36();
        report.checkAndUploadForEmptySentu36();
        const auto calls = uploads();
        ASSERT_EQ(calls.size() - before, c.uploads ? 1u : 0u) << c.label;
        EXPECT_EQ(report.hasUploadedSentu36EmptyInCurrentLifecycle(), c.uploads) << c.label;
        if (c.uploads) {
            EXPECT_EQ(calls.back().tag, "Sentu36Empty") << c.label;
            EXPECT_EQ(calls.back().summary, "sentu36为空异常上报") << c.label;
            EXPECT_DOUBLE_EQ(calls.back().endTime - calls.back().startTime, 7200) << c.label;
            EXPECT_GE(calls.back().endTime, start) << c.label;
            // A failed upload still counts for the day.
            EXPECT_DOUBLE_EQ(store.getDoubleForKey(QANMacDataReportSentu36EmptyLastUploadTimeKey),
                             calls.back().endTime)
                << c.label;
            EXPECT_TRUE(report.hasUploadedSentu36EmptyInLast24Hours()) << c.label;
        }
    }
    EXPECT_TRUE(logged(kTag, QANMacLogLevelInfo, "[DataReport] 检测到sentu36为空，开始上报日志"));
    EXPECT_TRUE(logged(kTag, QANMacLogLevelInfo, "[DataReport] sentu36为空日志上报结果: 0"));
}

TEST_F(QANMacDataReportTest, LaunchRunsTheCheckAndActivationEndsTheBackgroundFlag) {
    report_.setHooks({hooks({{"sentu36_empty_log_upload", true}}), [] { return std::string(); }});
    report_.setupWithAppKey("analytics-key", true);
    EXPECT_FALSE(report_.isInBackground());
    auto& center = qan::notify::NotificationCenter::defaultCenter();
    center.post(qan::lifecycle::NSApplicationDidFinishLaunchingNotification);
    EXPECT_TRUE(report_.isInBackground());
    EXPECT_EQ(uploads().size(), 1u);
    center.post(qan::lifecycle::NSApplicationWillBecomeActiveNotification);
    EXPECT_FALSE(report_.isInBackground());
}

TEST(SystemDescription, VersionHasThreeNumbers) {
    const std::pair<std::string, std::string> cases[] = {{"6.1.0-18-amd64", "6.1.0"},
                                                         {"5.15", "5.15.0"},
                                                         {"", "0.0.0"},
                                                         {"x.y", "0.0.0"},
                                                         {"6.1.99999999999", "6.1.1000000"}};
    for (const auto& [release, expected] : cases) {
        EXPECT_EQ(data_report::versionFromRelease(release), expected) << release;
    }
}

}  // namespace
