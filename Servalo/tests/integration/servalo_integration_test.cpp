// The service with real peers: stand-in engines, the stand-in store, shortcut-role clients.

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "raw_client.h"
#include "service_fixture.h"
#include "test_client.h"

namespace servalo::testing {
namespace {

constexpr int kLongTimeoutMs = 60000;

using Integration = ServiceFixture;

std::string infoOf(const QANSocketMsgData& m, const std::string& key) {
    if (!m.info) return {};
    auto found = m.info->find(key);
    return found == m.info->end() ? std::string() : found->second;
}

TEST_F(Integration, RoutesRequestsByTargetAndAnswersBackToTheRequester) {
    startService();
    startEngine("engine");
    startEngine("wine");
    const std::filesystem::path apk = root_->path() / "com.example.app.apk";
    std::ofstream(apk) << "bytes";

    struct Case {
        std::string requester;
        std::string to;
        std::string action;
        std::map<std::string, std::string> info;
        std::string answerKey;
        std::string answerValue;
    };
    const Case cases[] = {
        {"com.example.game",
         "engine",
         "getAppInstallStatus",
         {{"packageName", "com.x"}},
         "status",
         "1"},
        {"com.example.game",
         "wine",
         "getAppInstallStatus",
         {{"packageName", "com.x"}},
         "installed",
         "0"},
        {"appstore",
         "engine",
         "installApp",
         {{"apkPath", apk.string()}},
         "packageName",
         "com.example.app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requester + " -> " + c.to + " " + c.action);
        TestClient client(socketPath_, {"engineInstallApp"});
        ASSERT_TRUE(client.connect(c.requester));
        const TestClient::Answer answer =
            client.request(message(c.action, c.to, c.info), kLongTimeoutMs);
        ASSERT_TRUE(answer.arrived);
        EXPECT_EQ(answer.code, 0);
        EXPECT_EQ(answer.response.from, c.to);
        EXPECT_EQ(answer.response.to, c.requester);
        EXPECT_EQ(infoOf(answer.response, c.answerKey), c.answerValue);
        if (c.action == "installApp") {
            // The engine's result event reaches the store through the service.
            auto result = client.waitForEvent("engineInstallApp");
            ASSERT_TRUE(result);
            EXPECT_EQ(result->from, "engine");
            EXPECT_EQ(infoOf(*result, "packageName"), "com.example.app");
        }
    }
}

TEST_F(Integration, QueuesForAnAbsentEngineAndDeliversWhenItIsReady) {
    startService();
    TestClient shortcut(socketPath_, {});
    ASSERT_TRUE(shortcut.connect("com.example.game"));
    auto pending = shortcut.requestAsync(
        message("getAppInstallStatus", "engine", {{"packageName", "com.x"}}), kLongTimeoutMs);
    // Registered, then ready a little later: the queue opens only with readiness.
    startEngine("engine", {"--ready-delay-ms", "200"});
    const TestClient::Answer answer = waitForAnswer(pending);
    ASSERT_TRUE(answer.arrived);
    EXPECT_EQ(answer.code, 0);
    EXPECT_EQ(answer.response.from, "engine");
}

TEST_F(Integration, RequestsThatFailAreAnsweredWithErrors) {
    struct Case {
        std::vector<std::string> engineFlags;
        int64_t code;
        std::string action;
        std::string from;
    };
    const Case cases[] = {
        // Handed out, never answered: the service's time-out.
        {{"--no-answer"}, 1001, "getAppInstallStatusResponse", "service"},
        // The engine's own error passes through unchanged.
        {{"--fail", "getAppInstallStatus=-7:boom"}, -7, "getAppInstallStatus", "engine"},
    };
    startService();
    TestClient shortcut(socketPath_, {});
    ASSERT_TRUE(shortcut.connect("com.example.game"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ChildProcess& engine = startEngine("engine", c.engineFlags);
        const TestClient::Answer answer = shortcut.request(
            message("getAppInstallStatus", "engine", {{"packageName", "com.x"}}), 1500);
        ASSERT_TRUE(answer.arrived);
        EXPECT_EQ(answer.code, c.code);
        EXPECT_EQ(answer.response.action, c.action);
        EXPECT_EQ(answer.response.from, c.from);
        engine.stop();
    }
}

TEST_F(Integration, TheNewestConnectionOfARoleWins) {
    startService();
    RawClient older(socketPath_);
    RawClient newer(socketPath_);
    ASSERT_TRUE(older.connected() && newer.connected());
    TestClient sender(socketPath_, {});
    ASSERT_TRUE(registerBefore(older, "com.example.dup", sender, "com.example.sender"));
    ASSERT_TRUE(newer.regist("com.example.dup"));
    EXPECT_TRUE(older.closedByPeer());

    ASSERT_TRUE(sender.send(message("hello", "com.example.dup", {{"n", "1"}})));
    std::optional<nlohmann::json> got = newer.readAction("hello");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->value("from", ""), "com.example.sender");
    EXPECT_EQ((*got)["info"].value("n", ""), "1");
}

struct LogLevelCase {
    const char* name;
    const char* level;  // SERVALO_LOG_LEVEL; null: not set
    bool linePerMessage;

    friend void PrintTo(const LogLevelCase& c, std::ostream* os) { *os << c.name; }
};

class RoutedMessageLines : public ServiceFixture,
                           public ::testing::WithParamInterface<LogLevelCase> {
  protected:
    void TearDown() override {
        ServiceFixture::TearDown();
        ::unsetenv("SERVALO_LOG_LEVEL");
    }
};

TEST_P(RoutedMessageLines, FollowTheLogLevel) {
    const LogLevelCase& c = GetParam();
    if (c.level != nullptr) {
        ::setenv("SERVALO_LOG_LEVEL", c.level, 1);
    } else {
        ::unsetenv("SERVALO_LOG_LEVEL");
    }
    startService();
    RawClient peer(socketPath_);
    TestClient sender(socketPath_, {});
    ASSERT_TRUE(registerBefore(peer, "com.example.logged", sender, "com.example.sender"));
    ASSERT_TRUE(sender.send(message("loggedHello", "com.example.logged")));
    ASSERT_TRUE(peer.readAction("loggedHello"));

    // The service logs the line before it passes the message on; a later registration's line
    // in the log shows that the line would be out by now.
    RawClient later(socketPath_);
    ASSERT_TRUE(later.regist("com.example.later"));
    std::istringstream log(waitForIpcLog([](const std::string& text) {
        return text.find("Process registered: com.example.later") != std::string::npos;
    }));
    bool found = false;
    for (std::string line; std::getline(log, line);) {
        if (line.find("收到完整消息") != std::string::npos &&
            line.find("loggedHello") != std::string::npos)
            found = true;
    }
    EXPECT_EQ(found, c.linePerMessage);
}

INSTANTIATE_TEST_SUITE_P(Levels, RoutedMessageLines,
                         ::testing::Values(LogLevelCase{"ByDefault", nullptr, true},
                                           LogLevelCase{"AtDebug", "1", true},
                                           LogLevelCase{"AtInfo", "2", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Integration, BroadcastsReachTheOtherProcesses) {
    startService();
    TestClient watcher(socketPath_, {"appConnected", "engineIsReady", "disconnect"});
    ASSERT_TRUE(watcher.connect("com.example.watcher"));

    startEngine("engine", {"-reportUUID", "R-1"});
    auto ready = watcher.waitForEvent("engineIsReady");
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->from, "engine");
    EXPECT_EQ(infoOf(*ready, "engine_type"), "engine");
    EXPECT_EQ(infoOf(*ready, "reportUUID"), "R-1");

    {
        TestClient other(socketPath_, {});
        ASSERT_TRUE(other.connect("com.example.other"));
        std::optional<QANSocketMsgData> connected;
        while ((connected = watcher.waitForEvent("appConnected")) &&
               infoOf(*connected, "name") != "com.example.other") {
        }
        ASSERT_TRUE(connected);
        EXPECT_EQ(connected->from, "service");
    }
    std::optional<QANSocketMsgData> gone;
    while ((gone = watcher.waitForEvent("disconnect")) && gone->from != "com.example.other") {
    }
    ASSERT_TRUE(gone);
}

TEST_F(Integration, StartsTheStoreHiddenForAMessageThatNeedsIt) {
    installStore({"--answer", "getStoreState"});
    startService();
    TestClient shortcut(socketPath_, {});
    ASSERT_TRUE(shortcut.connect("com.example.game"));
    ASSERT_TRUE(shortcut.send(message("remotePushForward", "appstore", {{"push_item", "{}"}})));

    auto started =
        waitForStoreRecord([](const nlohmann::json& r) { return r.contains("started"); });
    ASSERT_TRUE(started);
    const auto args = (*started)["started"].get<std::vector<std::string>>();
    EXPECT_NE(std::find(args.begin(), args.end(), "--runBackground"), args.end());
    auto pushed = waitForStoreRecord(
        [](const nlohmann::json& r) { return r.value("action", "") == "remotePushForward"; });
    ASSERT_TRUE(pushed);
    EXPECT_EQ((*pushed)["from"], "com.example.game");

    const TestClient::Answer answer =
        shortcut.request(message("getStoreState", "appstore"), kLongTimeoutMs);
    ASSERT_TRUE(answer.arrived);
    EXPECT_EQ(answer.code, 0);
    EXPECT_EQ(infoOf(answer.response, "answeredBy"), "servalo_test_store");
}

TEST_F(Integration, AMessageThatMayNotStartTheStoreDropsOnlyItself) {
    startService();  // no store bundle yet: starting it does nothing
    TestClient shortcut(socketPath_, {});
    ASSERT_TRUE(shortcut.connect("com.example.game"));
    ASSERT_TRUE(shortcut.send(message("remotePushForward", "appstore", {{"push_item", "1"}})));
    ASSERT_TRUE(shortcut.send(message("jumpToAppDetail", "appstore")));
    // A request the store is not started for is answered at once with an error.
    const TestClient::Answer refused =
        shortcut.request(message("getStoreState", "appstore"), kLongTimeoutMs);
    ASSERT_TRUE(refused.arrived);
    EXPECT_NE(refused.code, 0);

    installStore();
    ASSERT_TRUE(shortcut.send(message("remotePushForward", "appstore", {{"push_item", "2"}})));
    auto second = waitForStoreRecord([](const nlohmann::json& r) {
        return r.value("action", "") == "remotePushForward" &&
               r["info"].value("push_item", "") == "2";
    });
    ASSERT_TRUE(second);
    std::vector<std::string> delivered;
    for (const nlohmann::json& r : storeRecords()) {
        const std::string action = r.value("action", "");
        if (action == "remotePushForward") delivered.push_back(r["info"].value("push_item", ""));
        EXPECT_NE(action, "jumpToAppDetail");
        EXPECT_NE(action, "getStoreState");
    }
    EXPECT_EQ(delivered, (std::vector<std::string>{"1", "2"}));
}

}  // namespace
}  // namespace servalo::testing
