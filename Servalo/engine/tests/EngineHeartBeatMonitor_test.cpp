#include "Servalo/Engine/EngineHeartBeatMonitor.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "qan/testsupport/stderr_capture.h"
#include "qan/testsupport/test_root.h"

namespace servalo::engine {
namespace {

using State = EngineHeartBeatMonitor::TimeoutState;

// A monitor on a hand-driven clock whose outside effects are recorded.
struct Harness {
    explicit Harness(bool pongs, bool shortcuts = false) {
        HeartBeatHooks hooks;
        hooks.now = [this] { return now.load(); };
        hooks.sendPing = [this, pongs](const std::string& bytes) {
            pings.push_back(nlohmann::json::parse(bytes));
            if (pongs) monitor->deliverPong(true);
        };
        hooks.hasShortcutProcesses = [shortcuts] { return shortcuts; };
        hooks.showEngineExitDialog = [this] { events.push_back("dialog"); };
        hooks.quitEngineAndAllShortCutProcess = [this] { events.push_back("kill"); };
        hooks.resetFirstHeartBeat = [this] { events.push_back("firstHeartBeat"); };
        hooks.pause = [this](std::chrono::milliseconds d) {
            events.push_back("pause " + std::to_string(d.count()));
        };
        hooks.pongWait = std::chrono::milliseconds(0);
        monitor = std::make_unique<EngineHeartBeatMonitor>(hooks, HeartBeatSettings{5, 75});
    }
    void checkAt(double t) {
        now = t;
        monitor->runCheck();
    }

    std::atomic<double> now{0};
    std::vector<nlohmann::json> pings;
    std::vector<std::string> events;
    std::unique_ptr<EngineHeartBeatMonitor> monitor;
};

TEST(EngineHeartBeatMonitorTest, SilenceRaisesTheStateAndPingsPastTwiceTheThreshold) {
    struct Step {
        double at;
        State expected;
        std::size_t pings;
    };
    // The last heartbeat is at 1; silence counts in whole seconds.
    const Step steps[] = {{71, State::Normal, 0},  {76.9, State::Normal, 0},
                          {77, State::Once, 0},    {151.9, State::Once, 0},
                          {152, State::Normal, 1}, {160, State::Normal, 1}};
    Harness h(/*pongs=*/true);
    h.monitor->updateLastHeartbeatTime(1);
    for (const Step& s : steps) {
        h.checkAt(s.at);
        EXPECT_EQ(h.monitor->timeoutState(), s.expected) << "at " << s.at;
        EXPECT_EQ(h.pings.size(), s.pings) << "at " << s.at;
    }
    EXPECT_DOUBLE_EQ(h.monitor->lastHeartbeatTime(), 152) << "the pong renews the heartbeat";
    EXPECT_TRUE(h.events.empty());
    const auto& ping = h.pings.at(0);
    EXPECT_EQ(ping["action"], "servicePing");
    EXPECT_EQ(ping["to"], "engine");
    EXPECT_EQ(ping["from"], "service");
    EXPECT_EQ(ping["type"], "request");
    EXPECT_EQ(ping["timeout_ms"], 3000);
    const std::string id = ping["request_id"];
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos);
}

TEST(EngineHeartBeatMonitorTest, MissedPongShutsTheEngineDownWithADialogOnlyForOpenApps) {
    struct Case {
        bool shortcuts;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {true, {"dialog", "pause 6000", "kill", "firstHeartBeat"}},
        {false, {"kill", "firstHeartBeat"}},
    };
    for (const Case& c : cases) {
        Harness h(/*pongs=*/false, c.shortcuts);
        h.monitor->updateLastHeartbeatTime(1);
        h.checkAt(200);
        EXPECT_EQ(h.events, c.events);
        EXPECT_EQ(h.monitor->lastHeartbeatTime(), -1);
        EXPECT_EQ(h.monitor->timeoutState(), State::Normal);
        h.checkAt(1000);
        EXPECT_EQ(h.pings.size(), 1u) << "idle until the next heartbeat";
    }
}

TEST(EngineHeartBeatMonitorTest, HeartbeatAndDisconnectResetTheWatch) {
    Harness h(/*pongs=*/true);
    h.monitor->updateLastHeartbeatTime(1);
    h.checkAt(100);
    ASSERT_EQ(h.monitor->timeoutState(), State::Once);
    h.monitor->updateLastHeartbeatTime(100);
    EXPECT_EQ(h.monitor->timeoutState(), State::Normal);

    struct Case {
        std::string type;
        bool last;
        bool watching;
    };
    const Case cases[] = {{"engine", false, true}, {"wine", true, true}, {"engine", true, false}};
    for (const Case& c : cases) {
        h.monitor->updateLastHeartbeatTime(100);
        h.monitor->onConnectionDidDisconnect(c.type, c.last);
        EXPECT_EQ(h.monitor->lastHeartbeatTime() >= 0, c.watching) << c.type << c.last;
    }
    h.checkAt(10000);
    EXPECT_TRUE(h.pings.empty());
}

TEST(EngineHeartBeatMonitorTest, WithoutAMessageCentreTheEngineCountsAsNotAlive) {
    HeartBeatHooks hooks;
    hooks.now = [] { return 0.0; };
    EngineHeartBeatMonitor monitor(hooks, {});
    EXPECT_FALSE(monitor.judgeEngineStatusBySendMessage());
}

TEST(EngineHeartBeatMonitorTest, APongWithNoPingWaitingIsIgnored) {
    Harness h(/*pongs=*/false);
    h.monitor->deliverPong(true);
    EXPECT_FALSE(h.monitor->isPingWaiting());
    EXPECT_FALSE(h.monitor->judgeEngineStatusBySendMessage()) << "a stale pong must not count";
}

TEST(EngineHeartBeatMonitorTest, StoredIntervalsThatAreNotPositiveFallBackToDefaults) {
    struct Case {
        int32_t check, timeout, expectedCheck, expectedTimeout;
    };
    const Case cases[] = {{5, 75, 5, 75}, {0, 0, 5, 75}, {-1, -10, 5, 75}, {2, 30, 2, 30}};
    for (const Case& c : cases) {
        HeartBeatSettings s = sanitisedHeartBeatSettings(c.check, c.timeout);
        EXPECT_EQ(s.checkIntervalSeconds, c.expectedCheck);
        EXPECT_EQ(s.timeoutSeconds, c.expectedTimeout);
    }
}

TEST(EngineHeartBeatMonitorTest, StopEndsAWaitingPingWithoutAShutDown) {
    std::atomic<bool> pinged{false};
    std::atomic<int> kills{0};
    HeartBeatHooks hooks;
    hooks.now = [] { return 1000.0; };
    hooks.sendPing = [&](const std::string&) { pinged = true; };
    hooks.quitEngineAndAllShortCutProcess = [&] { ++kills; };
    hooks.pongWait = std::chrono::hours(1);
    EngineHeartBeatMonitor monitor(hooks, {1, 1});
    monitor.updateLastHeartbeatTime(1);
    monitor.startMonitoring();
    monitor.startMonitoring();  // a second start does nothing
    // A bound against hanging, not a timing check.
    for (int i = 0; i < 6000 && !monitor.isPingWaiting(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(monitor.isPingWaiting());
    monitor.stopMonitoring();
    EXPECT_TRUE(pinged);
    EXPECT_FALSE(monitor.isMonitoring());
    EXPECT_EQ(kills, 0);
}

TEST(EngineHeartBeatMonitorTest, StartingReportsARunningTimerNotAFailure) {
    qan::testsupport::TestRoot root;
    HeartBeatHooks hooks;
    hooks.now = [] { return 1000.0; };
    EngineHeartBeatMonitor monitor(hooks, {5, 75});
    std::string text;
    {
        qan::testsupport::StderrCapture capture(root.path() / "stderr");
        monitor.startMonitoring();
        text = capture.Take();
    }
    monitor.stopMonitoring();
    EXPECT_NE(text.find("[EngineHeartBeatMonitor] 心跳监控线程成功启动"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("注册定时器失败"), std::string::npos) << text;
}

}  // namespace
}  // namespace servalo::engine
