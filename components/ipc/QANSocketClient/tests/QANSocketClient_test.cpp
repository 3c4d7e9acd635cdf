#include "QANSocketClient/QANSocketClient.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "event_recorder.h"
#include "log_capture.h"
#include "qan/testsupport/test_root.h"
#include "test_server_process.h"

namespace {

using piplet::testing::EventRecorder;
using piplet::testing::TestServerProcess;
using Event = QANSocketClient::MonitorEvent;

struct Report {
    Event event;
    int code;
    std::string message;
};

// A client on the test's own socket path with every callback recorded.
class ClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        client.setMessageCallback([this](const std::string& p) { payloads.push(p); });
        client.setMonitorCallback([this](Event e, int code, const std::string& m) {
            reports.push({e, code, m});
        });
    }

    bool sawReport(Event event) {
        return reports.waitFor([&](const std::vector<Report>& seen) {
            for (const auto& r : seen) {
                if (r.event == event) return true;
            }
            return false;
        });
    }

    bool sawPayload(const std::string& payload) {
        return payloads.waitFor([&](const std::vector<std::string>& seen) {
            for (const auto& p : seen) {
                if (p == payload) return true;
            }
            return false;
        });
    }

    Report firstReport(Event event) {
        for (const auto& r : reports.seen()) {
            if (r.event == event) return r;
        }
        return {event, 0, "<none>"};
    }

    qan::testsupport::TestRoot root;
    piplet::testing::LogCapture logs;
    std::string path = (root.path() / "s.sock").string();
    std::string serverLog = (root.path() / "server.log").string();
    EventRecorder<std::string> payloads;
    EventRecorder<Report> reports;
    QANSocketClient client{path};
};

TEST_F(ClientTest, EchoesPayloadsInOrderIncludingLargeOnes) {
    TestServerProcess server(path, {"--mode", "echo"});
    ASSERT_TRUE(server.started()) << server.error();
    IPCError error;
    ASSERT_TRUE(client.connectToServer(&error)) << error.message;
    const std::vector<std::string> sent = {"first", std::string(1 << 20, 'b'), "中文", "last"};
    for (const auto& p : sent) EXPECT_TRUE(client.sendMessage(p));
    ASSERT_TRUE(payloads.waitFor([&](auto& seen) { return seen.size() >= sent.size(); }));
    EXPECT_EQ(sent, payloads.seen());
}

TEST_F(ClientTest, FramesFromManySendersArriveWholeAndInEachSendersOrder) {
    TestServerProcess server(path, {"--mode", "echo"});
    ASSERT_TRUE(server.started()) << server.error();
    ASSERT_TRUE(client.connectToServer(nullptr));
    // Large frames fill the socket so that some senders find it full or write only part.
    const std::size_t sizes[] = {16, 300 << 10, 1, 64 << 10};
    constexpr int kSenders = 4;
    constexpr int kPerSender = 24;
    auto payloadOf = [&](int sender, int seq) {
        std::string p = std::to_string(sender) + ":" + std::to_string(seq) + ":";
        return p + std::string(sizes[(sender + seq) % std::size(sizes)], 'a' + sender);
    };
    {
        std::vector<std::jthread> senders;
        for (int s = 0; s < kSenders; ++s) {
            senders.emplace_back([&, s] {
                for (int i = 0; i < kPerSender; ++i) client.sendMessage(payloadOf(s, i));
            });
        }
    }
    ASSERT_TRUE(payloads.waitFor(
        [&](auto& seen) { return seen.size() >= std::size_t{kSenders * kPerSender}; }));
    std::vector<int> next(kSenders, 0);
    for (const std::string& p : payloads.seen()) {
        const int sender = p[0] - '0';
        ASSERT_TRUE(sender >= 0 && sender < kSenders) << p.substr(0, 16);
        EXPECT_EQ(payloadOf(sender, next[sender]), p) << p.substr(0, 16);
        ++next[sender];
    }
}

TEST_F(ClientTest, AnErrorRaisedByTheCallbackIsLoggedAndReceivingGoesOn) {
    client.setMessageCallback([this](const std::string& p) {
        if (p == "boom") throw std::runtime_error("callback broke");
        payloads.push(p);
    });
    TestServerProcess server(path, {"--mode", "echo"});
    ASSERT_TRUE(server.started()) << server.error();
    ASSERT_TRUE(client.connectToServer(nullptr));
    client.sendMessage("boom");
    client.sendMessage("after");
    EXPECT_TRUE(sawPayload("after"));
    EXPECT_TRUE(logs.contains(4, "消息回调函数异常: callback broke"));
    EXPECT_TRUE(reports.seen().empty());
}

struct IncomingCase {
    const char* name;
    std::string steps;      // the server's frames on connecting
    std::string delivered;  // a payload the client must deliver ("" for none)
    bool endsConnection;
    int code;             // ReconnectStart code when the connection ends
    const char* message;  // ReconnectStart message
};

void PrintTo(const IncomingCase& c, std::ostream* os) { *os << c.name; }

class IncomingFrameTest : public ClientTest, public ::testing::WithParamInterface<IncomingCase> {};

TEST_P(IncomingFrameTest, IsDeliveredOrEndsTheConnectionWithItsCode) {
    const IncomingCase& c = GetParam();
    TestServerProcess server(path, {"--mode", "silent", "--on-connect", c.steps});
    ASSERT_TRUE(server.started()) << server.error();
    ASSERT_TRUE(client.connectToServer(nullptr));
    if (!c.delivered.empty()) {
        EXPECT_TRUE(sawPayload(c.delivered)) << logs.text();
    }
    if (c.endsConnection) {
        ASSERT_TRUE(sawReport(Event::ReconnectStart)) << logs.text();
        Report start = firstReport(Event::ReconnectStart);
        EXPECT_EQ(c.code, start.code);
        EXPECT_EQ(c.message, start.message);
        // The same server takes the client back, and the client asks to register again.
        EXPECT_TRUE(sawReport(Event::ReconnectSuccess));
        EXPECT_TRUE(sawPayload(QANSocketClient::kRegisterToServer));
    } else {
        EXPECT_TRUE(client.isConnected());
        EXPECT_EQ(c.delivered, payloads.seen().back());
        EXPECT_TRUE(reports.seen().empty()) << reports.seen().front().message;
    }
}

const std::string kSplit = R"({"action":"split","from":"service","pid":-1,"to":"","type":"event"})";

INSTANTIATE_TEST_SUITE_P(
    Frames, IncomingFrameTest,
    ::testing::Values(
        IncomingCase{"zero_length_is_skipped", "zero,raw:after", "after", false, 0, ""},
        IncomingCase{"length_in_pieces_is_completed", "split", kSplit, false, 0, ""},
        IncomingCase{"malformed_json_is_passed_on", "malformed", R"({"type":"event","action":)",
                     false, 0, ""},
        IncomingCase{"largest_frame_is_accepted", "oversize:8388608,raw:after", "after", false, 0,
                     ""},
        IncomingCase{"oversized_frame", "oversize:8388609", "", true, -1002,
                     "消息过大，超过8MB限制"},
        IncomingCase{"server_closes", "close", "", true, 0, "服务器关闭了连接"},
        IncomingCase{"stalled_payload", "header:10", "", true, -1001, "读取消息超时(5s)"},
        IncomingCase{"closed_inside_payload", "header:10,close", "", true, 0,
                     "读取消息内容时连接关闭"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientTest, RefusesAServerOfAnotherUserBeforeSendingAnything) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the server as another user";
    TestServerProcess server(path, {"--as-uid", "65534", "--any-peer", "--log", serverLog});
    ASSERT_TRUE(server.started()) << server.error();
    client.sendMessage("secret");
    IPCError error;
    EXPECT_FALSE(client.connectToServer(&error));
    EXPECT_EQ(EPERM, error.code);
    EXPECT_FALSE(client.isConnected());
    server.stop();
    EXPECT_TRUE(piplet::testing::readLogLines(serverLog).empty());
}

TEST_F(ClientTest, ConnectFailuresCarryErrnoAndAnOverlongPathIsNeverCut) {
    struct Case {
        std::string path;
        int code;
    };
    const Case cases[] = {{path, ENOENT}, {std::string(104, 'p'), ENAMETOOLONG}};
    for (const auto& c : cases) {
        QANSocketClient other(c.path);
        IPCError error;
        EXPECT_FALSE(other.connectToServer(&error));
        EXPECT_EQ(c.code, error.code) << error.message;
        EXPECT_EQ(0u, error.message.find("连接服务器失败: ")) << error.message;
    }
}

TEST_F(ClientTest, PayloadsQueuedWhileUnconnectedGoOutAfterConnectUnlessCleared) {
    struct Case {
        bool clearFirst;
        std::vector<std::string> received;
    };
    const Case cases[] = {{false, {"queued", "live"}}, {true, {"live"}}};
    for (const auto& c : cases) {
        std::filesystem::remove(serverLog);
        QANSocketClient fresh(path);
        TestServerProcess server(path, {"--mode", "silent", "--log", serverLog});
        ASSERT_TRUE(server.started()) << server.error();
        EXPECT_FALSE(fresh.sendMessage("queued"));
        if (c.clearFirst) fresh.clear();
        ASSERT_TRUE(fresh.connectToServer(nullptr));
        EXPECT_TRUE(fresh.sendMessage("live"));
        // "live" is the last payload: once it is in, everything before it is too.
        for (int i = 0; i < 4000; ++i) {
            auto lines = piplet::testing::readLogLines(serverLog);
            if (!lines.empty() && lines.back() == "live") break;
            usleep(10'000);
        }
        EXPECT_EQ(c.received, piplet::testing::readLogLines(serverLog)) << c.clearFirst;
    }
}

TEST_F(ClientTest, ReconnectsAfterAServerRestartAndAsksToRegister) {
    TestServerProcess server(path, {"--mode", "echo"});
    ASSERT_TRUE(server.started()) << server.error();
    ASSERT_TRUE(client.connectToServer(nullptr));
    server.stop();
    ASSERT_TRUE(sawReport(Event::ReconnectStart));
    ASSERT_TRUE(server.restart()) << server.error();
    ASSERT_TRUE(sawReport(Event::ReconnectSuccess));
    ASSERT_TRUE(sawPayload(QANSocketClient::kRegisterToServer));
    EXPECT_TRUE(client.sendMessage("again"));
    EXPECT_TRUE(sawPayload("again"));
}

TEST_F(ClientTest, AskForAServiceRestartOnEveryFailedAttemptFromTheLimitOn) {
    client.maxReconnectAttempts = 2;
    TestServerProcess server(path, {"--mode", "echo"});
    ASSERT_TRUE(server.started()) << server.error();
    ASSERT_TRUE(client.connectToServer(nullptr));
    server.stop();
    ASSERT_TRUE(payloads.waitFor([](auto& seen) {
        int restarts = 0;
        for (const auto& p : seen) restarts += p == QANSocketClient::kRestartService;
        return restarts >= 2;
    }));
    Report failed = firstReport(Event::ReconnectFailed);
    EXPECT_EQ(ENOENT, failed.code) << failed.message;
    // The client keeps trying: a server that comes back is joined.
    ASSERT_TRUE(server.restart()) << server.error();
    EXPECT_TRUE(sawReport(Event::ReconnectSuccess));
}

TEST_F(ClientTest, AFrameThatCannotBeWrittenEndsTheConnectionInsteadOfHalfOfItStaying) {
    TestServerProcess server(path, {"--mode", "noread"});
    ASSERT_TRUE(server.started()) << server.error();
    ASSERT_TRUE(client.connectToServer(nullptr));
    for (int i = 0; i < 8; ++i) client.sendMessage(std::string(1 << 20, 'n'));
    EXPECT_TRUE(sawReport(Event::ReconnectStart)) << logs.text();
    EXPECT_TRUE(logs.contains(4, "写入消息内容失败"));
}

TEST_F(ClientTest, DisconnectIsFinalAndHarmlessTwice) {
    TestServerProcess server(path, {"--mode", "echo"});
    ASSERT_TRUE(server.started()) << server.error();
    ASSERT_TRUE(client.connectToServer(nullptr));
    client.disconnect();
    client.disconnect();
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.sendMessage("late"));
    IPCError error;
    EXPECT_FALSE(client.connectToServer(&error));
    EXPECT_EQ(ECANCELED, error.code);
    EXPECT_TRUE(reports.seen().empty());
}

}  // namespace
