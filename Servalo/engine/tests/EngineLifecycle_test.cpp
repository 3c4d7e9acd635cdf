#include "Servalo/Engine/EngineLifecycle.h"

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "fake_ports.h"
#include "qan/testsupport/stderr_capture.h"
#include "qan/testsupport/test_root.h"

namespace servalo::engine {
namespace {

using nlohmann::json;
using testing::FakeCenter;

EngineLifecycleOptions optionsOn(qan::dispatch::Queue& timers) {
    EngineLifecycleOptions options;
    options.timerQueue = &timers;
    options.startTimeout = std::chrono::hours(1);  // time-outs are run by hand
    return options;
}

json request(const std::string& id, const std::string& to) {
    return {{"type", "request"}, {"action", "openUrl"}, {"from", "appstore"},
            {"to", to},          {"request_id", id},    {"timeout_ms", 30000}};
}

json lifeEvent(const std::string& action, const std::string& from, const json& info) {
    return {
        {"type", "event"}, {"action", action}, {"from", from}, {"to", "boastcast"}, {"info", info}};
}

class EngineLifecycleTest : public ::testing::Test {
  protected:
    EngineLifecycleTest() {
        EngineLifecycleOptions options = optionsOn(timers_);
        options.forceQuitRunningApp = [this](const std::string& id) { forceQuit_.push_back(id); };
        life_ = std::make_unique<EngineLifecycle>(center_.ports(), state_, options);
    }
    ~EngineLifecycleTest() override {
        life_.reset();
        timers_.sync([] {});
    }
    void waitFor(const std::string& role, const json& m) {
        center_.onContext([&] { center_.queues.at(role)->addMessage(m, m.dump()); });
    }
    std::string event(const json& m, const std::string& role) {
        std::string out;
        center_.onContext([&] { out = life_->handleLifeEvent(m, m.dump(), role); });
        return out;
    }

    FakeCenter center_;
    EngineState state_;
    qan::dispatch::SerialQueue timers_{"engine-timers"};
    std::vector<std::string> forceQuit_;
    std::unique_ptr<EngineLifecycle> life_;
};

TEST_F(EngineLifecycleTest, StartResultsFailWaitingRequestsOrArmTheTimer) {
    struct Case {
        json ret;
        std::string role;
        std::optional<int64_t> code;
        bool timer;
    };
    const Case cases[] = {
        {"-1", "engine", 1006, false}, {"-2", "wine", 1008, false},   {-3, "engine", 1007, false},
        {"-4", "wine", 1009, false},   {"-5", "engine", 1010, false}, {"-6", "wine", {}, false},
        {"0", "wine", {}, true},       {7, "engine", {}, true},
    };
    for (const Case& c : cases) {
        FakeCenter center;
        EngineState state;
        qan::dispatch::SerialQueue timers;
        EngineLifecycle life(center.ports(), state, optionsOn(timers));
        json waiting = request("q", c.role);
        json result =
            lifeEvent("startEngineResult", "appstore", {{"ret", c.ret}, {"engine_type", c.role}});
        center.onContext([&] {
            center.queues.at(c.role)->addMessage(waiting, waiting.dump());
            life.handleLifeEvent(result, result.dump(), c.role);
        });
        auto failures = center.failures(c.role);
        if (c.code) {
            EXPECT_EQ(failures.at("q"), *c.code) << c.ret;
        } else {
            EXPECT_TRUE(failures.empty()) << c.ret;
        }
        EXPECT_EQ(life.isStarting(c.role), c.timer) << c.ret;
    }
}

TEST_F(EngineLifecycleTest, StartTimeoutFailsRequestsBroadcastsAndForceQuits) {
    json start = lifeEvent("startEngineResult", "appstore",
                           {{"ret", 0}, {"engine_type", "engine"}, {"reportUUID", "U-1"}});
    event(start, "engine");
    waitFor("engine", request("q", "engine"));
    ASSERT_TRUE(life_->isStarting("engine"));

    center_.onContext([&] { life_->handleStartTimeout("engine"); });
    EXPECT_FALSE(life_->isStarting("engine"));
    EXPECT_EQ(center_.failures("engine").at("q"), kEngineStartTimeout);
    auto timeouts = center_.sentWithAction("engineReadyTimeout");
    ASSERT_EQ(timeouts.size(), 1u);
    EXPECT_EQ(timeouts[0].message["info"],
              json({{"engine_type", "engine"}, {"reportUUID", "U-1"}}));
    EXPECT_EQ(forceQuit_, std::vector<std::string>{"com.velmora.qanmac.engine"});
}

TEST_F(EngineLifecycleTest, ReadyAtRegistrationOpensTheQueueWithoutATimer) {
    waitFor("wine", request("q", "wine"));
    center_.onContext([&] { life_->engineRegistered("wine", ::getpid(), true); });
    EXPECT_FALSE(life_->isStarting("wine"));
    ASSERT_EQ(center_.delivered.size(), 1u);
    life_->stopMonitorProcess("wine");
}

TEST_F(EngineLifecycleTest, ARegisteringWineStartsWithoutTheQuitOfTheLastOne) {
    event(lifeEvent("engineIsQuitting", "wine", json::object()), "wine");
    state_.wineHadStartedApp = true;
    ASSERT_TRUE(state_.wineIsQuitting);
    qan::testsupport::TestRoot root;
    qan::testsupport::StderrCapture log(root.path() / "log");
    center_.onContext([&] { life_->engineRegistered("wine", ::getpid(), true); });
    const std::string lines = log.Take();
    EXPECT_FALSE(state_.wineIsQuitting);
    EXPECT_TRUE(state_.wineHadStartedApp);
    EXPECT_NE(lines.find("[Wine垂死保护-Service] Wine 注册(pid=" + std::to_string(::getpid()) +
                         ")，重置 wineIsQuitting=1→NO, wineHadStartedApp=1(保持)"),
              std::string::npos)
        << lines;
    life_->stopMonitorProcess("wine");

    // The next departure is judged by this run alone.
    qan::testsupport::StderrCapture next(root.path() / "next");
    center_.onContext([&] { life_->handleWineDisconnectCleanup(false); });
    EXPECT_NE(next.Take().find("断开类型=可能crash(曾启动exe但未发quit)"), std::string::npos);
}

TEST_F(EngineLifecycleTest, EngineDepartureForgetsItsLinkedShortcuts) {
    state_.engineActiveShortcuts = {{"com.example.a", 11}, {"com.example.b", std::nullopt}};
    life_->startStartTimer("engine");
    qan::testsupport::TestRoot root;
    qan::testsupport::StderrCapture log(root.path() / "log");
    center_.onContext([&] { life_->handleEngineDisconnect(); });
    const std::string lines = log.Take();
    EXPECT_TRUE(state_.engineActiveShortcuts.empty());
    EXPECT_FALSE(life_->isStarting("engine"));
    EXPECT_NE(lines.find("[互斥检查] Engine 断开，清理已建链快捷方式记录，共 2 条"),
              std::string::npos)
        << lines;
}

TEST_F(EngineLifecycleTest, EngineIsReadyCarriesTheStartSession) {
    event(lifeEvent("startEngineResult", "appstore", {{"ret", "0"}, {"reportUUID", "S-9"}}),
          "engine");
    struct Case {
        json info;
        json expected;
    };
    const Case cases[] = {
        {json::object(), {{"reportUUID", "S-9"}, {"engine_type", "engine"}}},
        {{{"reportUUID", "own"}}, {{"reportUUID", "own"}, {"engine_type", "engine"}}},
        {{{"reportUUID", 5}, {"engine_type", ""}},
         {{"reportUUID", "S-9"}, {"engine_type", "engine"}}},
    };
    for (const Case& c : cases) {
        std::string body = event(lifeEvent("engineIsReady", "engine", c.info), "engine");
        EXPECT_EQ(json::parse(body)["info"], c.expected) << c.info.dump();
    }
    event(lifeEvent("startEngineResult", "appstore", {{"ret", "-6"}}), "engine");
    EXPECT_EQ(life_->androidStartReportUUID(), "S-9");
    event(lifeEvent("startEngineResult", "appstore", {{"ret", "-1"}}), "engine");
    EXPECT_EQ(life_->androidStartReportUUID(), "");
}

TEST_F(EngineLifecycleTest, EngineProcessExitIsReportedToTheStore) {
    json exitEvent = lifeEvent("engineProcessExit", "wine", {{"exit_code", "9"}});
    exitEvent["request_id"] = "x1";
    event(exitEvent, "wine");
    auto reports = center_.sentWithAction("appStoreMessageReportEngineProcessExit");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].to, "appstore");
    EXPECT_EQ(reports[0].message["request_id"], "x1");
    EXPECT_EQ(reports[0].message["info"],
              json({{"errorcode", "9"}, {"engineready", "unknown"}, {"engine_type", "wine"}}));
}

TEST_F(EngineLifecycleTest, WineCleanupJudgesTheEndingAndSparesTheExcludedPid) {
    struct Case {
        bool quitting, hadStarted;
        int32_t exclude;
    };
    const Case cases[] = {{true, true, 0}, {false, true, 4242}, {false, false, 0}};
    for (const Case& c : cases) {
        FakeCenter center;
        EngineState state;
        qan::dispatch::SerialQueue timers;
        EngineLifecycle life(center.ports(), state, optionsOn(timers));
        state.wineIsQuitting = c.quitting;
        state.wineHadStartedApp = c.hadStarted;
        state.wineQuitExcludePid = c.exclude;
        state.wineActiveShortcuts["g"] = 1;
        center.onContext([&] { life.handleWineDisconnectCleanup(false); });
        auto byes = center.sentWithAction("disconnect");
        ASSERT_EQ(byes.size(), 1u);
        EXPECT_EQ(byes[0].message["from"], "wine");
        if (c.exclude > 0) {
            EXPECT_EQ(byes[0].message["info"]["exclude_pid"], "4242");
        } else {
            EXPECT_FALSE(byes[0].message.contains("info"));
        }
        EXPECT_FALSE(state.wineHadStartedApp || state.wineIsQuitting);
        EXPECT_EQ(state.wineQuitExcludePid, 0);
        EXPECT_TRUE(state.wineActiveShortcuts.empty());
        EXPECT_FALSE(center.publicBools.at("wine_had_started_app"));
    }
}

TEST_F(EngineLifecycleTest, ZombieWineRequestGoesBackFirstAndTheStoreIsAskedForWine) {
    waitFor("wine", request("later", "wine"));
    bool shut = false;
    json lost = request("lost", "wine");
    center_.onContext([&] {
        life_->handleZombieConnectionForWine(99, 7, lost.dump(), "EPIPE", [&] { shut = true; });
    });
    timers_.sync([] {});
    EXPECT_TRUE(shut);
    auto starts = center_.sentWithAction("startEngine");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].message["from"], "service");
    EXPECT_EQ(starts[0].message["info"], json({{"engine_type", "wine"}}));
    center_.onContext([&] { center_.queues.at("wine")->startProcessing(); });
    ASSERT_EQ(center_.delivered.size(), 2u);
    EXPECT_EQ(center_.delivered[0]["request_id"], "lost");
}

TEST_F(EngineLifecycleTest, ProcessExitOfAWatchedEngineIsToldToTheStore) {
    testing::ChildProcess child;
    ASSERT_GT(child.pid(), 0);
    FakeCenter& center = center_;
    life_->startMonitorProcess("engine", child.pid());
    child.kill();
    for (int i = 0; i < 3000 && center.sentWithAction("appStoreMessageEngineExited").empty(); ++i) {
        timers_.sync([] {});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    auto exits = center.sentWithAction("appStoreMessageEngineExited");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].port, "storeWhenConnected");
    EXPECT_EQ(exits[0].message["info"], json({{"engine_type", "engine"}}));
}

}  // namespace
}  // namespace servalo::engine
