#include "Servalo/Engine/EngineRouter.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_ports.h"

namespace servalo::engine {
namespace {

using nlohmann::json;
using testing::FakeCenter;
using testing::startApp;

constexpr const char* kGame = "com.example.game";

class EngineRouterTest : public ::testing::Test {
  protected:
    void route(const json& m, const std::string& role) {
        center_.onContext([&] { router_.handleToEngineTypeEvent(m, m.dump(), role); });
    }
    void verdict(const std::string& from, const char* canProceed) {
        json v = {{"type", "event"},
                  {"action", "checkExclusiveForOpenAppResult"},
                  {"to", "service"},
                  {"info", {{"original_from", from}, {"canProceed", canProceed}}}};
        center_.onContext([&] { router_.handleExclusiveCheckResult(v); });
    }
    std::size_t queued(const std::string& role) {
        std::size_t n = 0;
        center_.onContext([&] { n = center_.queues.at(role)->messageCount(); });
        return n;
    }

    FakeCenter center_;
    EngineState state_;
    EngineRouter router_{center_.ports(), state_};
};

TEST_F(EngineRouterTest, StartAppWaitsForTheStoreVerdictThenQueuesAndAsksForTheEngine) {
    route(startApp(kGame, "engine", 77, "r1"), "engine");

    auto checks = center_.sentWithAction("checkExclusiveForOpenApp");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].port, "store");
    EXPECT_EQ(checks[0].message["from"], kGame);
    EXPECT_EQ(checks[0].message["info"]["engine_type"], "engine");
    EXPECT_EQ(checks[0].message["info"]["requester_pid"], "77");
    EXPECT_FALSE(checks[0].message["info"].contains("wine_had_started_app"));
    EXPECT_EQ(queued("engine"), 0u);

    verdict(kGame, "1");
    EXPECT_FALSE(router_.hasPendingExclusiveCheck(kGame));
    EXPECT_EQ(queued("engine"), 1u);
    auto starts = center_.sentWithAction("startEngine");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].message["from"], kGame);
    EXPECT_EQ(starts[0].message["info"], json({{"engine_type", "engine"}}));
    EXPECT_EQ(state_.engineActiveShortcuts.at(kGame), 77);
}

TEST_F(EngineRouterTest, DuplicateStartAppWhileCheckPendingIsDroppedAndNewPidTakesOver) {
    struct Case {
        std::optional<int64_t> second;
        std::size_t checksSent;
    };
    const Case cases[] = {{77, 1}, {std::nullopt, 1}, {78, 2}};
    for (const Case& c : cases) {
        FakeCenter center;
        EngineState state;
        EngineRouter router(center.ports(), state);
        center.onContext([&] {
            json first = startApp(kGame, "wine", 77, "a");
            json second = startApp(kGame, "wine", c.second, "b");
            router.handleToEngineTypeEvent(first, first.dump(), "wine");
            router.handleToEngineTypeEvent(second, second.dump(), "wine");
        });
        EXPECT_EQ(center.sentWithAction("checkExclusiveForOpenApp").size(), c.checksSent);
        EXPECT_TRUE(router.hasPendingExclusiveCheck(kGame));
    }
}

TEST_F(EngineRouterTest, LinkedProcessSkipsTheCheckUnlessItsStartAppStillWaits) {
    route(startApp(kGame, "engine", 77, "r1"), "engine");
    verdict(kGame, "1");  // linked; its startApp waits unsent for the absent engine
    route(startApp(kGame, "engine", 77, "r2"), "engine");
    EXPECT_EQ(queued("engine"), 1u) << "a repeat while the first still waits is dropped";

    center_.connected.insert("engine");
    center_.onContext([&] { center_.queues.at("engine")->startProcessing(); });
    route(startApp(kGame, "engine", 77, "r3"), "engine");
    EXPECT_EQ(center_.sentWithAction("checkExclusiveForOpenApp").size(), 1u);
    ASSERT_EQ(center_.delivered.size(), 2u);
    EXPECT_EQ(center_.delivered[1]["request_id"], "r3");
}

TEST_F(EngineRouterTest, RefusalAnswersTheShortcutAndClearsTheQueueOnlyWhenNotReady) {
    for (bool ready : {false, true}) {
        FakeCenter center;
        EngineState state;
        EngineRouter router(center.ports(), state);
        json other = {{"type", "request"}, {"action", "openUrl"}, {"from", "appstore"},
                      {"to", "engine"},    {"request_id", "o1"},  {"timeout_ms", 30000}};
        center.onContext([&] {
            if (ready) center.queues.at("engine")->startProcessing();
            center.queues.at("engine")->addMessage(other, other.dump());
            json s = startApp(kGame, "engine", 5, "s1");
            router.handleToEngineTypeEvent(s, s.dump(), "engine");
            router.handleExclusiveCheckResult(
                {{"info", {{"original_from", kGame}, {"canProceed", "0"}}}});
        });
        auto answers = center.sentWithAction("startApp");
        ASSERT_EQ(answers.size(), 1u) << "ready=" << ready;
        EXPECT_EQ(answers[0].to, kGame);
        EXPECT_EQ(answers[0].message["type"], "response");
        EXPECT_EQ(answers[0].message["from"], "service");
        EXPECT_EQ(answers[0].message["error_code"], "1010");
        EXPECT_EQ(answers[0].message["request_id"], "s1");
        if (ready) {
            EXPECT_TRUE(center.failures("engine").empty());
        } else {
            EXPECT_EQ(center.failures("engine").at("o1"), kEngineStartRefused);
        }
    }
}

TEST_F(EngineRouterTest, StoreLeavingCancelsPendingChecksWithAStartResultBroadcast) {
    state_.wineQuitExcludePid = 4242;
    route(startApp(kGame, "wine", 4242, "w1"), "wine");
    center_.onContext([&] { router_.cancelPendingExclusiveChecksOnStoreDisconnect(); });

    auto results = center_.sentWithAction("startEngineResult");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].port, "broadcast");
    EXPECT_EQ(results[0].message["info"], json({{"ret", "-5"}, {"engine_type", "wine"}}));
    EXPECT_FALSE(router_.hasPendingExclusiveCheck(kGame));
    EXPECT_EQ(state_.wineQuitExcludePid, 0);
}

TEST_F(EngineRouterTest, VerdictForUnknownSenderChangesNothing) {
    verdict("com.example.nobody", "1");
    EXPECT_EQ(queued("engine"), 0u);
    EXPECT_TRUE(center_.sentWithAction("startEngine").empty());
}

TEST_F(EngineRouterTest, QueueingStepRules) {
    json url1 = {{"type", "event"},
                 {"action", "openUrl"},
                 {"from", "appstore"},
                 {"to", "engine"},
                 {"info", {{"url", "a"}}}};
    json url2 = url1;
    url2["info"]["url"] = "b";
    route(url1, "engine");
    route(url2, "engine");
    EXPECT_EQ(queued("engine"), 1u) << "only the newest openUrl waits";

    json close = {{"type", "event"}, {"action", "close"}, {"from", kGame}, {"to", "wine"}};
    route(close, "wine");
    for (const auto& s : center_.sentWithAction("startEngine")) {
        EXPECT_NE(s.message["info"]["engine_type"], "wine") << "close never starts an engine";
    }

    center_.connected.insert("wine");
    json launch = {{"type", "event"},
                   {"action", "openUrl"},
                   {"from", kGame},
                   {"to", "wine"},
                   {"info", {{"allow_background_engine_start", "1"}}}};
    route(launch, "wine");
    auto launching = center_.sentWithAction("engineIsLaunching");
    ASSERT_EQ(launching.size(), 1u);
    EXPECT_EQ(launching[0].port, "forward");
    EXPECT_EQ(launching[0].to, kGame);
    EXPECT_EQ(launching[0].message["info"]["engine_type"], "wine");
}

TEST_F(EngineRouterTest, BackgroundStartPermissionIsPassedOn) {
    json m = {{"type", "event"},
              {"action", "openUrl"},
              {"from", "appstore"},
              {"to", "engine"},
              {"info", {{"allow_background_engine_start", "1"}}}};
    route(m, "engine");
    auto starts = center_.sentWithAction("startEngine");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].message["info"]["allow_background_engine_start"], "1");
}

TEST_F(EngineRouterTest, WineStartAppIsRecordedAndMirrored) {
    route(startApp(kGame, "wine", 9, "w1"), "wine");
    auto checks = center_.sentWithAction("checkExclusiveForOpenApp");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].message["info"]["wine_had_started_app"], "0");
    verdict(kGame, "1");
    EXPECT_TRUE(state_.wineHadStartedApp);
    EXPECT_TRUE(center_.publicBools.at("wine_had_started_app"));
    EXPECT_EQ(state_.wineActiveShortcuts.at(kGame), 9);
}

TEST_F(EngineRouterTest, QuitEngineForWineKeepsOnlyAValidExcludePid) {
    struct Case {
        json info;
        int32_t expected;
    };
    const Case cases[] = {{{{"exclude_pid", "4242"}}, 4242},
                          {{{"exclude_pid", 4242}}, 4242},
                          {json::object(), 0},
                          {{{"exclude_pid", "abc"}}, 0},
                          {{{"exclude_pid", "-3"}}, 0},
                          {{{"exclude_pid", "99999999999"}}, 0}};
    for (const Case& c : cases) {
        state_.wineQuitExcludePid = 7;
        route({{"type", "event"}, {"action", "quitEngine"}, {"from", "appstore"}, {"info", c.info}},
              "wine");
        EXPECT_EQ(state_.wineQuitExcludePid, c.expected) << c.info.dump();
    }
}

}  // namespace
}  // namespace servalo::engine
