#include "qan_engine/engine_options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qan_engine {
namespace {

using namespace std::chrono_literals;

TEST(EngineOptions, ReadsEveryFlag) {
    const ParsedOptions parsed = parseEngineOptions({"--role",
                                                     "wine",
                                                     "--socket",
                                                     "/tmp/q.x/s.sock",
                                                     "--data-dir",
                                                     "/tmp/q.x/data",
                                                     "-reportUUID",
                                                     "U-1",
                                                     "--connect-timeout-ms",
                                                     "1500",
                                                     "--ready-delay-ms",
                                                     "20",
                                                     "--heartbeat-ms",
                                                     "50",
                                                     "--delay",
                                                     "installApp=300",
                                                     "--delay",
                                                     "startApp=0",
                                                     "--fail",
                                                     "uninstallApp=-7:boom",
                                                     "--fail",
                                                     "startApp=9",
                                                     "--not-ready",
                                                     "--silent",
                                                     "--crash-after",
                                                     "3",
                                                     "--log-stderr",
                                                     "--log-level",
                                                     "warn"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const EngineOptions& o = *parsed.options;
    EXPECT_EQ(o.role, Role::Wine);
    EXPECT_EQ(o.socketPath, "/tmp/q.x/s.sock");
    EXPECT_EQ(o.dataDir, "/tmp/q.x/data");
    EXPECT_EQ(o.reportUUID, "U-1");
    EXPECT_EQ(o.connectTimeout, 1500ms);
    EXPECT_EQ(o.readyDelay, 20ms);
    EXPECT_EQ(o.heartbeatInterval, 50ms);
    EXPECT_EQ(o.delays.at("installApp"), 300ms);
    EXPECT_EQ(o.delays.at("startApp"), 0ms);
    EXPECT_EQ(o.failures.at("uninstallApp").code, -7);
    EXPECT_EQ(o.failures.at("uninstallApp").text, "boom");
    EXPECT_EQ(o.failures.at("startApp").code, 9);
    EXPECT_TRUE(o.notReady);
    EXPECT_TRUE(o.noHeartbeat);
    EXPECT_TRUE(o.noAnswer);
    EXPECT_EQ(o.crashAfter, 3);
    EXPECT_TRUE(o.logToStderr);
    EXPECT_TRUE(o.quietLog);
}

TEST(EngineOptions, DefaultsFollowTheRole) {
    const ParsedOptions parsed = parseEngineOptions({"--role", "engine"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->role, Role::Engine);
    EXPECT_EQ(parsed.options->dataDir, defaultDataDir(Role::Engine));
    EXPECT_NE(defaultDataDir(Role::Engine), defaultDataDir(Role::Wine));
    EXPECT_FALSE(parsed.options->noAnswer);
    EXPECT_EQ(parsed.options->crashAfter, 0);
}

TEST(EngineOptions, RefusesBadCommandLines) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{}, "--role engine|wine is required"},
        {{"--role", "android"}, "invalid value for --role: android"},
        {{"--role"}, "missing value for --role"},
        {{"--role", "engine", "--bogus"}, "unknown flag: --bogus"},
        {{"--role", "engine", "--heartbeat-ms", "0"}, "invalid value for --heartbeat-ms: 0"},
        {{"--role", "engine", "--ready-delay-ms", "-5"}, "invalid value for --ready-delay-ms: -5"},
        {{"--role", "engine", "--ready-delay-ms", "12abc"},
         "invalid value for --ready-delay-ms: 12abc"},
        {{"--role", "engine", "--delay", "=5"}, "invalid value for --delay: =5"},
        {{"--role", "engine", "--delay", "installApp"}, "invalid value for --delay: installApp"},
        {{"--role", "engine", "--fail", "installApp=0"}, "invalid value for --fail: installApp=0"},
        {{"--role", "engine", "--fail", "installApp=x:y"},
         "invalid value for --fail: installApp=x:y"},
        {{"--role", "engine", "--crash-after", "-1"}, "invalid value for --crash-after: -1"},
        {{"--role", "engine", "--socket", ""}, "invalid value for --socket: "},
        {{"--role", "engine", "--log-level", "debug"}, "invalid value for --log-level: debug"},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = parseEngineOptions(c.args);
        EXPECT_FALSE(parsed.options) << c.error;
        EXPECT_EQ(parsed.error, c.error);
    }
}

}  // namespace
}  // namespace qan_engine
