#include "Servalo/Handler/ServaloMessageHandler.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Servalo/Handler/QANUpdateManager.h"
#include "fake_center.h"
#include "qan/testsupport/stderr_capture.h"
#include "qan/testsupport/test_root.h"

namespace servalo::handler {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FakeCenter;

constexpr int kStoreFd = 7;
constexpr pid_t kStorePid = 4242;

ConnectionInfo connection(const std::string& role, int fd, pid_t pid) {
    return ConnectionInfo{role, pid, fd, 0};
}

json request(const std::string& action, json info = json(), json requestId = json()) {
    json message = {{"type", "request"}, {"to", "service"}, {"action", action}, {"from", "x"}};
    if (!info.is_null()) message["info"] = std::move(info);
    if (!requestId.is_null()) message["request_id"] = std::move(requestId);
    return message;
}

class HandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        center = std::make_shared<FakeCenter>();
        center->connect("appstore", kStoreFd, kStorePid);
        ServaloMessageHandler::Hooks hooks;
        hooks.storeInterval = [this](const std::string& key, int32_t s) {
            stored.emplace_back(key, s);
        };
        hooks.engineMonitorCentre = [this] { return !std::exchange(monitorHasCentre, true); };
        hooks.engineHeartbeat = [this] { ++heartbeats; };
        hooks.enginePong = [this] { ++pongs; };
        hooks.exclusiveCheckResult = [this](const json& m) { exclusive.push_back(m); };
        hooks.completeProbe = [this](const std::string& t, const std::string& r) {
            probes.emplace_back(t, r);
        };
        hooks.updateManager = &manager;
        hooks.shortcutFolder = [this] { return shortcutFolder; };
        hooks.runInBackground = [](ServaloMessageHandler::Task t) { t(); };
        hooks.runOnMain = [](ServaloMessageHandler::Task t) { t(); };
        hooks.processExists = [this](pid_t) { return alivePolls-- > 0; };
        hooks.sleep = [this](std::chrono::milliseconds d) { sleeps.push_back(d.count()); };
        hooks.openBundle = [this](const fs::path& b) {
            opened.push_back(b);
            return std::string();
        };
        handler.setHooks(hooks);
        handler.setCenter(center);
        shortcutFolder = root.path() / "Applications" / "VelmoraQandor";
        fs::create_directories(shortcutFolder);
    }

    std::vector<json> answers() const {
        std::vector<json> out;
        for (const auto& s : center->sent()) out.push_back(s.message);
        return out;
    }

    qan::testsupport::TestRoot root;
    std::shared_ptr<FakeCenter> center;
    QANUpdateManager manager{QANUpdateManager::Environment{}};
    ServaloMessageHandler handler;
    fs::path shortcutFolder;
    std::vector<std::pair<std::string, int32_t>> stored;
    bool monitorHasCentre = false;
    int heartbeats = 0;
    int pongs = 0;
    int alivePolls = 0;
    std::vector<json> exclusive;
    std::vector<std::pair<std::string, std::string>> probes;
    std::vector<long> sleeps;
    std::vector<fs::path> opened;
};

struct QueryCase {
    const char* name;
    json request;
    std::vector<std::string> shortcuts;
    std::size_t enginePending;
    std::size_t winePending;
    json expectedInfo;
};

class HandlerQueryTest : public HandlerTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(HandlerQueryTest, AnswersTheStoreWhoeverAsked) {
    const QueryCase& c = GetParam();
    int fd = 20;
    for (const auto& role : c.shortcuts) {
        center->connect(role, fd, 100 + fd);
        ++fd;
    }
    center->setPending("engine", c.enginePending);
    center->setPending("wine", c.winePending);

    handler.handleMessage(c.request, c.request.dump(), connection("com.game.one", 30, 99));

    auto sent = center->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].role, "appstore");
    const json& reply = sent[0].message;
    EXPECT_EQ(reply["type"], "response");
    EXPECT_EQ(reply["from"], "service");
    EXPECT_EQ(reply["to"], "appstore");
    EXPECT_EQ(reply["action"], c.request["action"]);
    EXPECT_EQ(reply["error_code"], "0");
    EXPECT_EQ(reply["info"], c.expectedInfo);
    EXPECT_EQ(reply.contains("request_id"), c.request.contains("request_id"));
    if (c.request.contains("request_id")) {
        EXPECT_EQ(reply["request_id"], c.request["request_id"]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Queries, HandlerQueryTest,
    ::testing::Values(QueryCase{"NoShortcuts",
                                request("getLinkPackageList", json(), "id-1"),
                                {},
                                0,
                                0,
                                {{"pkgNameList", ""}, {"pkgNameCount", "0"}}},
                      QueryCase{"TwoShortcuts",
                                request("getLinkPackageList"),
                                {"com.a", "com.b"},
                                0,
                                0,
                                {{"pkgNameList", "com.a,com.b"}, {"pkgNameCount", "2"}}},
                      QueryCase{"ConnectedName",
                                request("getPackageConnectState", {{"name", "com.a"}}, "r2"),
                                {"com.a"},
                                0,
                                0,
                                {{"name", "com.a"}, {"result", "1"}}},
                      QueryCase{"AbsentName",
                                request("getPackageConnectState", {{"name", "com.z"}}),
                                {"com.a"},
                                0,
                                0,
                                {{"name", "com.z"}, {"result", "0"}}},
                      QueryCase{"NoName",
                                request("getPackageConnectState"),
                                {"com.a"},
                                0,
                                0,
                                {{"name", ""}, {"result", "0"}}},
                      QueryCase{"WineQueue",
                                request("getEnginePendingCount", {{"engine_type", "wine"}}),
                                {},
                                3,
                                5,
                                {{"engine_type", "wine"}, {"pending_count", "5"}}},
                      QueryCase{"DefaultEngineQueue",
                                request("getEnginePendingCount"),
                                {},
                                3,
                                5,
                                {{"engine_type", "engine"}, {"pending_count", "3"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandlerTest, AnswerIsDroppedWhenTheStoreIsAway) {
    center->disconnect("appstore");
    handler.handleMessage(request("getLinkPackageList"), "", std::nullopt);
    EXPECT_TRUE(center->sent().empty());
}

TEST_F(HandlerTest, MalformedAndUnlistedMessagesGetNoAnswer) {
    const json cases[] = {json(),
                          json::array({1}),
                          json{{"type", "event"}},
                          request("regist"),
                          request("lifecycleReport"),
                          request("noSuchAction")};
    for (const json& message : cases) {
        handler.handleMessage(message, "", connection("appstore", kStoreFd, kStorePid));
    }
    EXPECT_TRUE(center->sent().empty());
    EXPECT_EQ(heartbeats + pongs, 0);
}

// Who may announce updates, restarts and probe results: only the registered store connection.
struct SenderCase {
    const char* name;
    std::optional<ConnectionInfo> sender;
    bool accepted;
};

class HandlerStoreOnlyTest : public HandlerTest,
                             public ::testing::WithParamInterface<SenderCase> {};

TEST_P(HandlerStoreOnlyTest, AcceptsOnlyTheRegisteredStoreConnection) {
    const SenderCase& c = GetParam();
    handler.handleMessage(request("update", {{"checkResult", 1}}), "", c.sender);
    handler.handleMessage(request("restartAppStore"), "", c.sender);
    handler.handleMessage(request("domainProbeResult", {{"ticket", "t1"}, {"result", "ok"}}), "",
                          c.sender);
    EXPECT_EQ(manager.checkResult(), c.accepted ? 1 : 0);
    EXPECT_EQ(manager.needRestartMarket(), c.accepted);
    EXPECT_EQ(probes.size(), c.accepted ? 1u : 0u);

    manager.updateInfo(json{{"checkResult", 4}});
    handler.handleMessage(request("resetUpdate"), "", c.sender);
    EXPECT_EQ(manager.pendingInfo().has_value(), !c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Senders, HandlerStoreOnlyTest,
    ::testing::Values(SenderCase{"Store", connection("appstore", kStoreFd, kStorePid), true},
                      SenderCase{"Unknown", std::nullopt, false},
                      SenderCase{"OlderStoreConnection", connection("appstore", 3, 11), false},
                      SenderCase{"Shortcut", connection("com.game", kStoreFd, kStorePid), false},
                      SenderCase{"Engine", connection("engine", 9, 12), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandlerTest, DomainProbeResultNeedsADictionaryAndATicket) {
    const auto store = connection("appstore", kStoreFd, kStorePid);
    json notDict = request("domainProbeResult");
    notDict["info"] = "ticket";
    handler.handleMessage(notDict, "", store);
    handler.handleMessage(request("domainProbeResult", {{"ticket", ""}}), "", store);
    handler.handleMessage(request("domainProbeResult", {{"ticket", "abc"}}), "", store);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0], std::make_pair(std::string("abc"), std::string()));
}

TEST_F(HandlerTest, FirstHeartbeatOfEachEngineRunStoresTheIntervals) {
    auto beat = [&](int check, int timeout) {
        handler.handleMessage(request("engineHeartBeat", {{"heartbeatcheckinterval", check},
                                                          {"heartbeattimeoutinterval", timeout}}),
                              "", connection("engine", 9, 12));
    };
    qan::testsupport::StderrCapture log(root.path() / "log");
    beat(5, 15);
    beat(6, 16);                        // same run: intervals stay
    handler.setIsFirstHeartBeat(true);  // the engine's last connection ended
    beat(7, 21);
    const std::string lines = log.Take();
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"heartbeatcheckinterval", 5},
        {"heartbeattimeoutinterval", 15},
        {"heartbeatcheckinterval", 7},
        {"heartbeattimeoutinterval", 21}};
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(heartbeats, 3);
    EXPECT_FALSE(handler.isFirstHeartBeat());
    // The monitor gets the centre once in the service's life, not once per engine run.
    const std::string handOver = "[ServaloMessageHandler]设置 message center";
    const auto first = lines.find(handOver);
    EXPECT_NE(first, std::string::npos) << lines;
    EXPECT_EQ(lines.find(handOver, first + 1), std::string::npos) << lines;
}

TEST_F(HandlerTest, MissingOrNonPositiveIntervalsAreNotStored) {
    handler.handleMessage(request("engineHeartBeat", {{"heartbeatcheckinterval", 0}}), "",
                          std::nullopt);
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(heartbeats, 1);
}

TEST_F(HandlerTest, PongAndExclusivityAnswerGoToTheirOwners) {
    handler.handleMessage(request("enginePong"), "", std::nullopt);
    json result = request("checkExclusiveForOpenAppResult", {{"allowed", "1"}}, "q");
    handler.handleMessage(result, "", std::nullopt);
    EXPECT_EQ(pongs, 1);
    ASSERT_EQ(exclusive.size(), 1u);
    EXPECT_EQ(exclusive[0], result);
}

// Relaunch requests: only a shortcut connection, only a bundle directly in the shortcut folder.
struct RelaunchCase {
    const char* name;
    std::string bundle;  // relative to the test root; absolute when it starts with "/"
    std::string senderRole;
    bool reopened;
};

class HandlerRelaunchTest : public HandlerTest,
                            public ::testing::WithParamInterface<RelaunchCase> {};

TEST_P(HandlerRelaunchTest, ReopensOnlyShortcutBundles) {
    const RelaunchCase& c = GetParam();
    fs::create_directories(shortcutFolder / "Game.app" / "Contents");
    fs::create_directories(shortcutFolder / "Sub" / "Inner.app");
    fs::create_directories(root.path() / "Elsewhere.app");
    fs::create_directory_symlink(root.path() / "Elsewhere.app", shortcutFolder / "Link.app");
    const std::string path =
        c.bundle.empty() || c.bundle[0] == '/' ? c.bundle : (root.path() / c.bundle).string();

    handler.handleMessage(request("relaunchShortcut", {{"bundlePath", path}, {"pid", 0}}), "",
                          connection(c.senderRole, 40, 77));

    if (c.reopened) {
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], fs::canonical(path));
    } else {
        EXPECT_TRUE(opened.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bundles, HandlerRelaunchTest,
    ::testing::Values(
        RelaunchCase{"DirectlyInside", "Applications/VelmoraQandor/Game.app", "com.game", true},
        RelaunchCase{"FromTheStore", "Applications/VelmoraQandor/Game.app", "appstore", false},
        RelaunchCase{"FromAnEngine", "Applications/VelmoraQandor/Game.app", "engine", false},
        RelaunchCase{"Nested", "Applications/VelmoraQandor/Sub/Inner.app", "com.game", false},
        RelaunchCase{"InsideABundle", "Applications/VelmoraQandor/Game.app/Contents", "com.game",
                     false},
        RelaunchCase{"Outside", "Elsewhere.app", "com.game", false},
        RelaunchCase{"LinkLeavingTheFolder", "Applications/VelmoraQandor/Link.app", "com.game",
                     false},
        RelaunchCase{"DotDotEscape", "Applications/VelmoraQandor/../../Elsewhere.app", "com.game",
                     false},
        RelaunchCase{"Missing", "Applications/VelmoraQandor/Gone.app", "com.game", false},
        RelaunchCase{"AbsoluteElsewhere", "/../Applications/VelmoraQandor/Game.app", "com.game",
                     false},
        RelaunchCase{"Empty", "", "com.game", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct WaitCase {
    const char* name;
    int pid;
    int alivePolls;
    std::vector<long> sleeps;
};

class HandlerRelaunchWaitTest : public HandlerTest,
                                public ::testing::WithParamInterface<WaitCase> {};

TEST_P(HandlerRelaunchWaitTest, WaitsForTheProcessThenSettles) {
    const WaitCase& c = GetParam();
    alivePolls = c.alivePolls;
    fs::create_directories(shortcutFolder / "Game.app");
    handler.handleMessage(
        request("relaunchShortcut",
                {{"bundlePath", (shortcutFolder / "Game.app").string()}, {"pid", c.pid}}),
        "", connection("com.game", 40, 77));
    EXPECT_EQ(sleeps, c.sleeps);
    EXPECT_EQ(opened.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Waits, HandlerRelaunchWaitTest,
                         ::testing::Values(WaitCase{"PidZeroSkipsTheWait", 0, 5, {300}},
                                           WaitCase{"ExitsAfterTwoPolls", 1234, 2, {100, 100, 300}},
                                           WaitCase{"NeverExitsGivesUpAfterTenSeconds", 1234, 1000,
                                                    [] {
                                                        std::vector<long> v(100, 100);
                                                        v.push_back(300);
                                                        return v;
                                                    }()}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace servalo::handler
