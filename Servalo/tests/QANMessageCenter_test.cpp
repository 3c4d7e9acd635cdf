#include <atomic>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "QANSocketClient/frame_format.h"
#include "Servalo/ServaloLog.h"
#include "message_center_fixture.h"
#include "qan/testsupport/stderr_capture.h"

namespace servalo::testing {
namespace {

using nlohmann::json;

TEST_F(MessageCenterTest, RegistrationIsNotAnsweredAndReleasesWhatWaitsForTheStore) {
    auto shortcut = registered("com.example.app");
    ASSERT_TRUE(
        shortcut->send(event("remotePushForward", "com.example.app", "appstore", {{"n", "1"}})));
    ASSERT_TRUE(shortcut->send(
        event("checkExclusiveForOpenApp", "com.example.app", "appstore", {{"n", "2"}})));
    ASSERT_TRUE(waitUntil([&] { return center_->storeMsgQueue().messageCount() == 2; }));
    EXPECT_GE(storeLaunches_.load(), 1);

    auto store = registered("appstore");
    auto first = store->read();
    auto second = store->read();
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)["info"]["n"], "1");
    EXPECT_EQ((*second)["info"]["n"], "2");
    // The store's own registration got no answer: nothing else is waiting.
    EXPECT_FALSE(store->readFrame(200));
}

TEST_F(MessageCenterTest, KernelPidIsKeptWhateverRegistClaims) {
    auto client = connect();
    ASSERT_TRUE(client->send({{"type", "event"},
                              {"action", "regist"},
                              {"from", "engine"},
                              {"to", ""},
                              {"pid", 999999}}));
    ASSERT_TRUE(waitUntil([&] { return center_->isProcessRegister("engine"); }));
    EXPECT_EQ(center_->clientConnFromProcess("engine")->processPID, ::getpid());
}

struct ClosingCase {
    const char* name;
    bool registerFirst;
    std::string frame;  // raw bytes after the optional registration
    bool closes;

    friend void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }
};

class ClosingFrames : public MessageCenterTest,
                      public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingFrames, ShutTheConnectionOnlyWhenTheRulesSaySo) {
    const ClosingCase& c = GetParam();
    auto client = c.registerFirst ? registered("com.example.app") : connect();
    ASSERT_TRUE(client->sendBytes(c.frame));
    if (c.closes) {
        EXPECT_TRUE(client->closedByPeer());
        return;
    }
    // Still served: a message routed to it arrives.
    auto other = registered("com.example.other");
    ASSERT_TRUE(other->send(event("ping", "com.example.other", "com.example.app")));
    auto got = client->readAction("ping");
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["action"], "ping");
}

std::string frameOf(const std::string& body) { return piplet::encodeFrame(body); }
std::string frameOf(const json& m) { return piplet::encodeFrame(m.dump()); }

INSTANTIATE_TEST_SUITE_P(
    Frames, ClosingFrames,
    ::testing::Values(
        ClosingCase{"NotJsonBeforeRegistration", false, frameOf(std::string("{nope")), true},
        ClosingCase{"NotJsonAfterRegistration", true, frameOf(std::string("{nope")), false},
        ClosingCase{"ActionNotTextAfterRegistration", true,
                    frameOf(json{{"type", "event"}, {"action", 5}}), false},
        ClosingCase{"ToNotTextBeforeRegistration", false,
                    frameOf(json{{"type", "event"}, {"action", "a"}, {"to", 1}}), true},
        ClosingCase{"MissingTypeBeforeRegistration", false, frameOf(json{{"action", "a"}}), true},
        ClosingCase{
            "RegistWithTextPid", false,
            frameOf(json{{"type", "event"}, {"action", "regist"}, {"from", "x"}, {"pid", "12"}}),
            true},
        ClosingCase{"ToolActionRegistered", true,
                    frameOf(event("tool.list", "com.example.app", "service")), true},
        ClosingCase{"ContextMenuActionRegistered", true,
                    frameOf(event("contextMenu.open", "com.example.app", "appstore")), true},
        ClosingCase{"ConnectionRoleInInfo", false,
                    frameOf(event("hello", "", "service", {{"connectionRole", "tools"}})), true},
        ClosingCase{"ZeroLengthBeforeRegistration", false, piplet::encodeFrameHeader(0), true},
        ClosingCase{"ZeroLengthAfterRegistration", true, piplet::encodeFrameHeader(0), false},
        ClosingCase{"OverOneMiBBeforeRegistration", false,
                    piplet::encodeFrameHeader(1024 * 1024 + 1), true},
        ClosingCase{"OverEightMiBAfterRegistration", true,
                    piplet::encodeFrameHeader(8 * 1024 * 1024 + 1), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageCenterTest, NewestConnectionOfARoleWins) {
    auto older = registered("engine");
    auto newer = registered("engine");
    EXPECT_TRUE(older->closedByPeer());
    center_->forwardMessageTo("engine", event("hello", "service", "engine").dump());
    auto got = newer->readAction("hello");
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["action"], "hello");
}

TEST_F(MessageCenterTest, EmptyRoleRegistrationLeavesUnregisteredPeersAlone) {
    auto waiting = connect();
    auto empty = connect();
    ASSERT_TRUE(empty->regist(""));
    ASSERT_TRUE(waitUntil([&] { return center_->isProcessRegister(""); }));
    auto store = registered("appstore");
    EXPECT_EQ(center_->connectionCount(), 3u);
    // The peer that has not registered yet still gets its registration through.
    ASSERT_TRUE(waiting->regist("com.example.late"));
    EXPECT_TRUE(waitUntil([&] { return center_->isProcessRegister("com.example.late"); }));
}

struct BytesCase {
    const char* name;
    const char* target;
    json registration;

    friend void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }
};

class ReceivedBytes : public MessageCenterTest, public ::testing::WithParamInterface<BytesCase> {};

TEST_P(ReceivedBytes, ReachTheTargetUnchanged) {
    const BytesCase& c = GetParam();
    auto target = registered(c.target, c.registration);
    auto sender = registered("com.example.sender");
    // Keys out of order and a space: a message written anew would differ.
    const std::string body = std::string(R"({"to":")") + c.target +
                             R"(", "type":"event","action":"openApp","from":"com.example.sender",)"
                             R"("extra":[1,2]})";
    ASSERT_TRUE(sender->sendFrame(body));
    std::optional<std::string> got;
    while ((got = target->readFrame()) && got->find("openApp") == std::string::npos) {
    }
    EXPECT_EQ(got, body);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ReceivedBytes,
    ::testing::Values(
        BytesCase{"Shortcut", "com.example.target", json::object()},
        BytesCase{"EngineThroughItsQueue", "engine", {{"info", {{"engineIsReady", "true"}}}}},
        BytesCase{"StoreThroughItsQueue", "appstore", json::object()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageCenterTest, AbsentStoreDropsOnlyTheMessageThatMayNotStartIt) {
    auto shortcut = registered("com.example.app");
    ASSERT_TRUE(shortcut->send(event("startEngine", "com.example.app", "appstore")));
    ASSERT_TRUE(shortcut->send(request("getConfig", "com.example.app", "appstore", "R1", 5000)));
    expectErrorAnswer(*shortcut, "getConfig", "R1", "10000");
    EXPECT_EQ(center_->storeMsgQueue().messageCount(), 1u);  // startEngine still waits

    auto store = registered("appstore");
    auto got = store->read();
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["action"], "startEngine");
}

TEST_F(MessageCenterTest, StoreLeavingAnswersWhatWasWaitingForIt) {
    auto shortcut = registered("com.example.app");
    {
        auto store = registered("appstore");
        ASSERT_TRUE(shortcut->send(
            request("shortcutUninstall", "com.example.app", "appstore", "U1", 60000)));
        ASSERT_TRUE(store->readAction("shortcutUninstall"));
    }  // the store quits without answering
    expectErrorAnswer(*shortcut, "shortcutUninstall", "U1", "10000");
}

TEST_F(MessageCenterTest, EngineRequestsWaitForReadinessAndFailWithAnswersWhenItLeaves) {
    auto store = registered("appstore");
    ASSERT_TRUE(store->send(request("installApp", "appstore", "engine", "I1", 120000)));
    ASSERT_TRUE(waitUntil([&] { return center_->engineMsgQueue().messageCount() == 1; }));

    {
        auto engine = registered("engine", {{"info", {{"engineIsReady", "true"}}}});
        auto got = engine->read();
        ASSERT_TRUE(got);
        EXPECT_EQ((*got)["request_id"], "I1");
        ASSERT_TRUE(store->send(request("uninstallApp", "appstore", "engine", "I2", 120000)));
        ASSERT_TRUE(engine->read());
    }  // the engine leaves without answering either

    std::vector<std::string> failed;
    for (int i = 0; i < 3 && failed.size() < 2; ++i) {
        auto m = store->read();
        ASSERT_TRUE(m);
        if ((*m)["type"] != "response") continue;  // the "disconnect" broadcast
        EXPECT_EQ((*m)["error_code"], "10000");
        failed.push_back((*m)["request_id"]);
    }
    EXPECT_EQ(failed, (std::vector<std::string>{"I1", "I2"}));
}

TEST_F(MessageCenterTest, UnansweredEngineRequestTimesOutWithAnErrorResponse) {
    auto engine = registered("engine", {{"info", {{"engineIsReady", "true"}}}});
    auto shortcut = registered("com.example.app");
    ASSERT_TRUE(shortcut->send(request("startApp", "com.example.app", "engine", "T1", 1)));
    ASSERT_TRUE(engine->readAction("startApp"));
    expectErrorAnswer(*shortcut, "startApp", "T1", "1001");
}

TEST_F(MessageCenterTest, AnsweredRequestIsNoLongerPending) {
    auto engine = registered("engine", {{"info", {{"engineIsReady", "true"}}}});
    auto store = registered("appstore");
    ASSERT_TRUE(store->send(request("getAndroidDiskInfo", "appstore", "engine", "D1", 60000)));
    ASSERT_TRUE(engine->read());
    json response = {{"type", "response"},
                     {"action", "getAndroidDiskInfo"},
                     {"from", "engine"},
                     {"to", "appstore"},
                     {"request_id", "D1"}};
    ASSERT_TRUE(engine->send(response));
    auto got = store->read();
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["request_id"], "D1");
    EXPECT_EQ(center_->getPendingRequestCountForEngine("engine"), 0u);
}

TEST_F(MessageCenterTest, BroadcastSkipsItsSenderAndAnnouncesNewShortcuts) {
    auto store = registered("appstore");
    auto wine = registered("wine");
    auto shortcut = registered("com.example.app");
    for (auto* c : {store.get(), wine.get(), shortcut.get()}) {
        auto connected = c->read();
        ASSERT_TRUE(connected);
        EXPECT_EQ((*connected)["action"], "appConnected");
        EXPECT_EQ((*connected)["info"]["name"], "com.example.app");
    }
    ASSERT_TRUE(wine->send(event("disconnect", "wine", "boastcast", {{"exclude_pid", "123"}})));
    for (auto* c : {store.get(), shortcut.get()}) {
        auto got = c->read();
        ASSERT_TRUE(got);
        EXPECT_EQ((*got)["action"], "disconnect");
    }
    EXPECT_FALSE(wine->readFrame(200));
}

TEST_F(MessageCenterTest, UnregisteredPeerLeavingBroadcastsDisconnectWithoutFrom) {
    auto store = registered("appstore");
    { auto anonymous = connect(); }
    auto got = store->read();
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["action"], "disconnect");
    EXPECT_FALSE(got->contains("from"));
}

TEST_F(MessageCenterTest, ShortcutLeavingDropsWhatItQueued) {
    auto shortcut = registered("com.example.app");
    ASSERT_TRUE(shortcut->send(request("startApp", "com.example.app", "engine", "S1", 5000)));
    ASSERT_TRUE(waitUntil([&] { return center_->engineMsgQueue().messageCount() == 1; }));
    shortcut.reset();
    EXPECT_TRUE(waitUntil([&] { return center_->engineMsgQueue().messageCount() == 0; }));
    EXPECT_EQ(center_->engineMsgQueue().pendingRequestCount(), 0u);
}

TEST_F(MessageCenterTest, PeerThatStopsReadingIsDisconnected) {
    auto slow = registered("com.example.slow");
    auto sender = registered("appstore");
    const std::string big(1024 * 1024, 'x');
    json m = event("blob", "appstore", "com.example.slow", {{"data", big}});
    // Enough to pass the cap even after the socket buffers have taken their share.
    for (std::size_t i = 0; i < kMaxUnsentBytesPerConnection / big.size() + 16; ++i) {
        if (!center_->isProcessRegister("com.example.slow")) break;
        ASSERT_TRUE(sender->send(m));
        settle();
    }
    EXPECT_TRUE(waitUntil([&] { return !center_->isProcessRegister("com.example.slow"); }));
}

TEST_F(MessageCenterTest, PeersWaitInTheBacklogUntilTheCentreAccepts) {
    center_.reset();
    std::atomic<int> registrations{0};
    QANMessageCenter::Environment env;
    env.socketPath = path_;
    env.engineRegistered = [&](const std::string&, pid_t) { ++registrations; };
    center_ = std::make_unique<QANMessageCenter>(loop_, env);
    ASSERT_EQ(center_->openSocketServer(), ServerSocketOutcome::Listening);

    // An engine that was already trying to reach the service gets in at once and talks first.
    auto engine = connect();
    ASSERT_TRUE(engine->regist("engine"));
    ASSERT_TRUE(engine->send(event("openUrl", "engine", "engine")));
    settle();
    EXPECT_EQ(center_->connectionCount(), 0u);
    EXPECT_EQ(registrations.load(), 0);

    ASSERT_TRUE(center_->startAccepting());
    EXPECT_TRUE(waitUntil([&] { return registrations.load() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return center_->engineMsgQueue().messageCount() == 1; }));
}

TEST_F(MessageCenterTest, AnUnfinishedWriteLogsWhatWasWrittenOfIt) {
    auto reader = registered("com.example.reader");
    auto probe = registered("com.example.probe");
    auto sender = registered("appstore");
    // Not the line per routed body: the blob would be logged whole.
    struct InfoLines {
        InfoLines() { setLogThreshold(LogLevel::Info); }
        ~InfoLines() { setLogThreshold(LogLevel::Debug); }
    } infoLines;
    qan::testsupport::StderrCapture log(root_.path() / "log");
    // Far more than the socket buffers take while the reader reads nothing.
    const std::string body =
        event("blob", "appstore", "com.example.reader", {{"data", std::string(2 << 20, 'x')}})
            .dump();
    ASSERT_TRUE(sender->sendFrame(body));
    // Frames of one connection are routed in order: once the probe has its event, the blob has
    // been handed to the reader's socket as far as it took it.
    ASSERT_TRUE(sender->send(event("ping", "appstore", "com.example.probe")));
    ASSERT_TRUE(probe->readAction("ping"));
    reader.reset();
    ASSERT_TRUE(waitUntil([&] { return !center_->isProcessRegister("com.example.reader"); }));
    settle();
    const std::string lines = log.Take();
    std::smatch found;
    ASSERT_TRUE(std::regex_search(
        lines, found,
        std::regex("write to target:com\\.example\\.reader incomplete\\. expected: (\\d+), "
                   "actual: (\\d+)")))
        << lines;
    const unsigned long expected = std::stoul(found[1]);
    const unsigned long actual = std::stoul(found[2]);
    EXPECT_EQ(expected, body.size() + piplet::kFrameHeaderBytes);
    EXPECT_GT(actual, 0u);
    EXPECT_LT(actual, expected);
}

TEST_F(MessageCenterTest, PeersOfAnotherUserAreRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    // Let the other user reach the socket at all: traverse the private root, open the file.
    for (auto dir = std::filesystem::path(path_).parent_path();
         dir.string().size() >= root_.path().string().size(); dir = dir.parent_path()) {
        ::chmod(dir.c_str(), 0711);
    }
    ::chmod(path_.c_str(), 0666);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        RawClient client(path_);
        if (!client.connected()) ::_exit(3);
        client.regist("appstore");
        ::_exit(client.closedByPeer() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(center_->isProcessRegister("appstore"));
}

}  // namespace
}  // namespace servalo::testing
