#include "StorvaneCore/LaunchMonitor.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReportRecorder.h"
#include "StoreTestEnvironment.h"
#include "StorvaneCore/LaunchEarlyTimeRecorder.h"
#include "StorvaneCore/QANAppConfig.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/lifecycle/notifications.h"
#include "qan/notify/notification_center.h"

namespace {

using namespace std::chrono_literals;
using storvane::testing::ReportRecorder;
using storvane::testing::StoreTestEnvironment;

class LaunchMonitorTest : public ::testing::Test {
  protected:
    LaunchMonitorTest() {
        QANAppConfig::Environment config;
        config.publicStore = env.publicStore.get();
        QANAppConfig::setEnvironment(config);
        QANAppConfig::resetProcessValues();
    }
    ~LaunchMonitorTest() override {
        QANAppConfig::setEnvironment({});
        QANAppConfig::resetProcessValues();
    }

    std::unique_ptr<LaunchMonitor> make(double processStart = 1000) {
        LaunchMonitor::Environment e;
        e.report = events.sink();
        e.nowMs = [this] { return now.load(); };
        e.processStartMs = [processStart] { return processStart; };
        e.classLoadMs = [] { return 1100.0; };
        e.uploadSwitchOn = [this] { return uploadOn; };
        e.uploadTodayLog = [this](const std::string& summary) { uploads.push_back(summary); };
        e.mainQueue = &main;
        e.renderTimeout = 150ms;
        return std::make_unique<LaunchMonitor>(e);
    }
    // Marks each stage `step` ms after the one before, starting at 2000.
    void mark(LaunchMonitor& monitor, std::vector<int> stages, double step = 100) {
        for (int stage : stages) {
            now += step;
            main.sync([&] { monitor.markStage(stage); });
        }
    }
    nlohmann::json report() { return events.last("launch_timing").params; }

    StoreTestEnvironment env;
    ReportRecorder events;
    qan::dispatch::SerialQueue main{"test.main"};
    std::atomic<double> now{1900};
    bool uploadOn = true;
    std::vector<std::string> uploads;
};

TEST_F(LaunchMonitorTest, ALaunchThatRendersReportsItsStages) {
    auto monitor = make();
    mark(*monitor, {2, 3, 4, 5, 6, 7});
    ASSERT_EQ(events.codes(), std::vector<std::string>{"launch_timing"});
    const nlohmann::json p = report();
    EXPECT_EQ(p["falloff"], 0);
    EXPECT_FALSE(p.contains("last_stage"));
    EXPECT_FALSE(p.contains("falloff_reason"));
    EXPECT_EQ(p["launch_report_version"], "1");
    EXPECT_EQ(p["process_start_ms"], 1000);
    EXPECT_EQ(p["objc_process_start_duration_ms"], 0);
    EXPECT_EQ(p["objc_did_load_duration_ms"], 100);
    EXPECT_EQ(p["will_finish_duration_ms"], 900) << "from the class load at 1100 to 2000";
    EXPECT_EQ(p["home_view_did_render_duration_ms"], 100);
    EXPECT_EQ(p["home_view_did_render_start_ms"], 2500);
    EXPECT_EQ(p["total_duration_ms"], 1500);
    EXPECT_EQ(p["is_background_mode_launch"], false);
    EXPECT_FALSE(p.contains("total_duration_ms_background_mode"));
    EXPECT_TRUE(env.logs.contains(2, "========== 启动耗时报告 =========="));
    EXPECT_TRUE(env.logs.contains(2, "  主窗口开始渲染: 100.00 ms"));
    EXPECT_TRUE(uploads.empty());

    // The measurement has ended: later marks only warn.
    main.sync([&] { monitor->markStage(6); });
    EXPECT_TRUE(env.logs.contains(3, "监控未启动，忽略阶段: 主窗口开始渲染"));
    EXPECT_EQ(events.codes().size(), 1u);
}

TEST_F(LaunchMonitorTest, NoRenderWithinTheTimeOutIsAFallOff) {
    auto monitor = make();
    mark(*monitor, {2, 3, 4, 5, 6});
    now += 10000;  // the view did not draw again
    ASSERT_TRUE(StoreTestEnvironment::waitFor([&] { return !events.codes().empty(); }));
    const nlohmann::json p = report();
    EXPECT_EQ(p["falloff"], 1);
    EXPECT_EQ(p["last_stage"], "主窗口开始渲染");
    EXPECT_EQ(p["falloff_reason"], "timeout");
    EXPECT_EQ(p["last_stage_duration_ms"], 10000);
    EXPECT_EQ(p["home_view_did_render_duration_ms"], -1) << "never marked";
    EXPECT_FALSE(p.contains("home_view_did_render_start_ms"));
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0], "launch_falloff_timeout_11400_(null)");
}

TEST_F(LaunchMonitorTest, StopsAndTheirReasons) {
    const struct {
        std::optional<std::string> reason;
        const char* falloffReason;
        const char* summaryStart;
    } cases[] = {{"window_hide", "window_hide", "launch_falloff_window_hide_"},
                 {std::nullopt, "stop", "launch_falloff_unknown_"}};
    for (const auto& c : cases) {
        events.clear();
        uploads.clear();
        auto monitor = make();
        mark(*monitor, {2, 3});
        main.sync([&] { monitor->stopMonitoringWithReason(c.reason); });
        EXPECT_EQ(report()["falloff_reason"], c.falloffReason);
        EXPECT_EQ(report()["last_stage"], "开始启动");
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].rfind(c.summaryStart, 0), 0u) << uploads[0];
        main.sync([&] { monitor->stopMonitoringWithReason("window_hide"); });
        EXPECT_EQ(events.codes().size(), 1u);
        EXPECT_TRUE(env.logs.contains(3, "监控未开始或已停止，忽略 stopMonitoring"));
    }
}

TEST_F(LaunchMonitorTest, BackgroundModeHoldsTheMeasurementOpen) {
    auto monitor = make();
    QANAppConfig::setIsBackgroundMode(true);
    mark(*monitor, {2, 3, 4, 5});
    main.sync([&] { monitor->stopMonitoringWithReason("window_hide"); });
    EXPECT_TRUE(events.codes().empty());
    EXPECT_TRUE(env.logs.contains(3, "App后台模式，忽略 stopMonitoring"));
    QANAppConfig::setIsBackgroundMode(false);
    mark(*monitor, {6, 7}, 1000);
    const nlohmann::json p = report();
    EXPECT_EQ(p["is_background_mode_launch"], true);
    EXPECT_EQ(p["total_duration_ms"], 3300);
    EXPECT_EQ(p["total_duration_ms_background_mode"], 3200) << "without the home page's loading";
}

TEST_F(LaunchMonitorTest, SlowLaunchesUploadTheirLogsPastThirtySeconds) {
    for (double total : {30000.0, 30001.0}) {
        uploads.clear();
        now = 1000 + total - 100;
        auto monitor = make();
        mark(*monitor, {2}, 0);
        now += 100;
        main.sync([&] { monitor->markStage(7); });
        EXPECT_EQ(report()["total_duration_ms"], total);
        EXPECT_EQ(uploads.size(), total > 30000 ? 1u : 0u) << total;
    }
    uploadOn = false;
    uploads.clear();
    auto monitor = make();
    mark(*monitor, {2});
    main.sync([&] { monitor->stopMonitoringWithReason("window_hide"); });
    EXPECT_TRUE(uploads.empty()) << "the remote switch is off";
}

TEST_F(LaunchMonitorTest, WithoutAProcessStartNothingIsMeasured) {
    auto monitor = make(-1000);
    mark(*monitor, {2, 3, 7});
    EXPECT_FALSE(monitor->isMonitoring());
    EXPECT_TRUE(events.codes().empty());
    EXPECT_TRUE(env.logs.contains(3, "监控未启动，忽略阶段: 将要启动"));
}

TEST_F(LaunchMonitorTest, CancelReportsNothingAndTerminationStops) {
    auto monitor = make();
    mark(*monitor, {2, 3});
    main.sync([&] { monitor->cancelMonitoring(); });
    EXPECT_TRUE(events.codes().empty());
    EXPECT_EQ(monitor->getStageDuration(2), -1);
    EXPECT_TRUE(env.logs.contains(2, "启动流程监控已取消（不上报数据）"));

    mark(*monitor, {2, 3});
    qan::notify::NotificationCenter::defaultCenter().post(
        qan::lifecycle::NSApplicationWillTerminateNotification);
    EXPECT_EQ(report()["falloff_reason"], "terminate");
    EXPECT_TRUE(env.logs.contains(2, "app will terminate"));
}

TEST(LaunchEarlyTimeRecorder, ProcessStartFromProc) {
    const std::string stat =
        "4242 (Stor vane) (x)) S 1 4242 4242 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 3 0 "
        "123450 1000000 500";
    const struct {
        std::string pidStat;
        std::string systemStat;
        long ticks;
        std::optional<double> start;
    } cases[] = {
        {stat, "cpu 1 2 3\nbtime 1700000000\nprocesses 9\n", 100, 1700000000 + 1234.5 - 978307200},
        {stat, "cpu 1 2 3\n", 100, std::nullopt},
        {"4242 (x) S 1 2", "btime 1700000000\n", 100, std::nullopt},
        {"no parenthesis", "btime 1700000000\n", 100, std::nullopt},
        {stat, "btime 1700000000\n", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LaunchEarlyTimeRecorder::processStartFromProc(c.pidStat, c.systemStat, c.ticks),
                  c.start);
    }
    const double start = LaunchEarlyTimeRecorder::processStartTime();
    EXPECT_GT(start, 0);
    EXPECT_LE(start, LaunchEarlyTimeRecorder::objCLoadTime() + 1) << "created before it loaded";
    EXPECT_EQ(LaunchEarlyTimeRecorder::earlyTimestampsReport().size(), 2u);
}

}  // namespace
