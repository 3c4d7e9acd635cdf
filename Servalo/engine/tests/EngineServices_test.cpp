#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine_center_fixture.h"

namespace servalo::engine {
namespace {

using EngineServicesTest = testing::EngineCenterTest;
using nlohmann::json;
constexpr const char* kGame = "com.example.game";

TEST_F(EngineServicesTest, AbsentEngineIsAskedOfTheStoreAndItsRefusalFailsTheRequest) {
    auto store = registered("appstore");
    auto game = registered(kGame);
    game->send({{"type", "request"},
                {"action", "openUrl"},
                {"from", kGame},
                {"to", "engine"},
                {"request_id", "r1"},
                {"timeout_ms", 60000}});
    auto start = store->readAction("startEngine");
    ASSERT_TRUE(start);
    EXPECT_EQ((*start)["from"], kGame);
    EXPECT_EQ((*start)["info"]["engine_type"], "engine");

    store->send({{"type", "event"},
                 {"action", "startEngineResult"},
                 {"from", "appstore"},
                 {"to", "boastcast"},
                 {"info", {{"ret", "-2"}, {"engine_type", "engine"}}}});
    auto answer = game->readAction("openUrlResponse");
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["request_id"], "r1");
    EXPECT_EQ((*answer)["error_code"], "1008");
}

TEST_F(EngineServicesTest, ConnectedEngineNotReadyMeansLaunchingThenReadyDelivers) {
    auto engine = registered("engine");
    auto game = registered(kGame);
    EXPECT_TRUE(engines_->lifecycle()->isStarting("engine"));
    game->send({{"type", "event"}, {"action", "openUrl"}, {"from", kGame}, {"to", "engine"}});
    auto launching = game->readAction("engineIsLaunching");
    ASSERT_TRUE(launching);
    EXPECT_EQ((*launching)["info"]["engine_type"], "engine");

    engine->send(
        {{"type", "event"}, {"action", "engineIsReady"}, {"from", "engine"}, {"to", "boastcast"}});
    ASSERT_TRUE(engine->readAction("openUrl"));
    loop_.sync([] {});
    EXPECT_FALSE(engines_->lifecycle()->isStarting("engine"));
}

TEST_F(EngineServicesTest, EngineRegisteredReadyGetsNoStartTimer) {
    auto engine = registered("wine", {{"info", {{"engineIsReady", "true"}}}});
    EXPECT_FALSE(engines_->lifecycle()->isStarting("wine"));
}

TEST_F(EngineServicesTest, QuitEngineForWineRecordsThePidToSpare) {
    auto store = registered("appstore");
    store->send({{"type", "event"},
                 {"action", "quitEngine"},
                 {"from", "appstore"},
                 {"to", "wine"},
                 {"info", {{"exclude_pid", "4242"}}}});
    EXPECT_TRUE(waitUntil([&] { return engines_->wineDisconnectExcludePid() == 4242; }));
}

TEST_F(EngineServicesTest, BrokenWineConnectionKeepsTheRequestAndAsksForWineAgain) {
    auto store = registered("appstore");
    auto game = registered(kGame);
    auto wine = registered("wine", {{"info", {{"engineIsReady", "true"}}}});
    wine->stopReading();
    game->send({{"type", "request"},
                {"action", "openUrl"},
                {"from", kGame},
                {"to", "wine"},
                {"request_id", "w1"},
                {"timeout_ms", 60000}});
    auto start = store->readAction("startEngine");
    ASSERT_TRUE(start);
    EXPECT_EQ((*start)["info"]["engine_type"], "wine");
    EXPECT_FALSE(center_->isProcessRegister("wine"));
    EXPECT_EQ(center_->wineMsgQueue().messageCount(), 1u);

    auto next = registered("wine", {{"info", {{"engineIsReady", "true"}}}});
    auto delivered = next->readAction("openUrl");
    ASSERT_TRUE(delivered);
    EXPECT_EQ((*delivered)["request_id"], "w1");
}

TEST_F(EngineServicesTest, LivenessPingReachesTheEngineAndItsPongAnswersIt) {
    auto engine = registered("engine");
    EngineHeartBeatMonitor& monitor = engines_->heartBeatMonitor();
    std::future<bool> alive =
        std::async(std::launch::async, [&] { return monitor.judgeEngineStatusBySendMessage(); });
    auto ping = engine->readAction("servicePing");
    ASSERT_TRUE(ping);
    EXPECT_EQ((*ping)["from"], "service");
    EXPECT_TRUE(waitUntil([&] { return monitor.isPingWaiting(); }));
    monitor.deliverPong(true);
    EXPECT_TRUE(alive.get());
    EXPECT_GT(monitor.lastHeartbeatTime(), 0);
}

}  // namespace
}  // namespace servalo::engine
