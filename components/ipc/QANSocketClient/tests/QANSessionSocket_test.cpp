#include "QANSocketClient/QANSessionSocket.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "QANSocketClient/QANSocketClient.h"
#include "QANSocketClient/frame_format.h"
#include "event_recorder.h"
#include "log_capture.h"
#include "qan/testsupport/test_root.h"
#include "test_server_process.h"

namespace {

using piplet::testing::EventRecorder;
using piplet::testing::TestServerProcess;

constexpr std::size_t kMax = 1024 * 1024;

struct Status {
    int state;
    int code;
    bool operator==(const Status&) const = default;
};

class SessionTest : public ::testing::Test {
  protected:
    std::unique_ptr<QANSessionSocket> makeSession(PeerCheck check = piplet::peerRunsAsCurrentUser) {
        return std::make_unique<QANSessionSocket>(
            path, std::move(check), [this](const std::string& p) { payloads.push(p); },
            [this](int state, int code) {
                statuses.push({state, code});
            });
    }

    // A server with these flags and a session connected to it; null (with a failure) if not.
    std::unique_ptr<QANSessionSocket> connectToServer(std::vector<std::string> flags) {
        server.emplace(path, std::move(flags));
        if (!server->started()) {
            ADD_FAILURE() << server->error();
            return nullptr;
        }
        auto session = makeSession();
        int reason = -1;
        if (!session->connect(reason)) {
            ADD_FAILURE() << "connect: " << reason;
            return nullptr;
        }
        return session;
    }

    bool sawStatus(Status wanted) {
        return statuses.waitFor([&](const std::vector<Status>& seen) {
            for (const auto& s : seen) {
                if (s == wanted) return true;
            }
            return false;
        });
    }

    qan::testsupport::TestRoot root;
    piplet::testing::LogCapture logs;
    std::string path = (root.path() / "s.sock").string();
    EventRecorder<std::string> payloads;
    EventRecorder<Status> statuses;
    std::optional<TestServerProcess> server;
};

TEST_F(SessionTest, SendsAndReceivesPayloadsUpToTheLimitAndRefusesOthers) {
    auto session = connectToServer({"--mode", "echo"});
    ASSERT_TRUE(session);
    struct Case {
        std::string payload;
        bool accepted;
    };
    const Case cases[] = {{"", false},
                          {std::string(kMax + 1, 'o'), false},
                          {"small", true},
                          {std::string(kMax, 'm'), true}};
    std::vector<std::string> echoed;
    for (const auto& c : cases) {
        EXPECT_EQ(c.accepted, session->send(c.payload)) << c.payload.size();
        if (c.accepted) echoed.push_back(c.payload);
        // One at a time, so the byte limit of the queue never decides.
        ASSERT_TRUE(payloads.waitFor([&](auto& seen) { return seen.size() == echoed.size(); }));
    }
    EXPECT_EQ(echoed, payloads.seen());
    EXPECT_TRUE(statuses.seen().empty());
}

struct IncomingCase {
    const char* name;
    std::string steps;
    int reason;
};

void PrintTo(const IncomingCase& c, std::ostream* os) { *os << c.name; }

class SessionIncomingTest : public SessionTest,
                            public ::testing::WithParamInterface<IncomingCase> {};

TEST_P(SessionIncomingTest, EndsTheConnectionWithItsReasonAndReconnects) {
    const IncomingCase& c = GetParam();
    auto session = connectToServer({"--mode", "silent", "--on-connect", c.steps});
    ASSERT_TRUE(session);
    ASSERT_TRUE(sawStatus({QANSessionSocket::Ended, c.reason}));
    EXPECT_TRUE(sawStatus({QANSessionSocket::Reconnected, 0}));
}

INSTANTIATE_TEST_SUITE_P(Frames, SessionIncomingTest,
                         ::testing::Values(IncomingCase{"zero_length", "zero", EMSGSIZE},
                                           IncomingCase{"over_one_mebibyte", "oversize:1048577",
                                                        EMSGSIZE},
                                           IncomingCase{"server_closes", "close", ECONNRESET},
                                           IncomingCase{"stalled_payload", "header:10", ETIMEDOUT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, DeliversALargestFrameAndALengthInPieces) {
    auto session = connectToServer({"--mode", "silent", "--on-connect", "oversize:1048576,split"});
    ASSERT_TRUE(session);
    ASSERT_TRUE(payloads.waitFor([](auto& seen) { return seen.size() == 2; }));
    EXPECT_EQ(std::string(kMax, 'x'), payloads.seen()[0]);
    EXPECT_EQ(R"({"action":"split","from":"service","pid":-1,"to":"","type":"event"})",
              payloads.seen()[1]);
}

TEST_F(SessionTest, APeerThatTheCheckRefusesIsNeverUsed) {
    TestServerProcess silent(path, {"--mode", "silent"});
    ASSERT_TRUE(silent.started()) << silent.error();
    struct Case {
        const char* name;
        PeerCheck check;
    };
    const Case cases[] = {{"refusing check", [](int) { return false; }}, {"no check", nullptr}};
    for (const auto& c : cases) {
        auto session = makeSession(c.check);
        int reason = -1;
        EXPECT_FALSE(session->connect(reason)) << c.name;
        EXPECT_EQ(EPERM, reason) << c.name;
        EXPECT_FALSE(session->send("x")) << c.name;
    }
    QANSessionSocket tooLong(std::string(104, 'p'), piplet::peerRunsAsCurrentUser, nullptr,
                             nullptr);
    int reason = -1;
    EXPECT_FALSE(tooLong.connect(reason));
    EXPECT_EQ(ENAMETOOLONG, reason);
}

TEST_F(SessionTest, ABoundedQueueRefusesInsteadOfBlockingAndAStuckFrameEndsTheConnection) {
    auto session = connectToServer({"--mode", "noread"});
    ASSERT_TRUE(session);
    // The first frame is larger than the socket buffers, so it stays queued behind a peer that
    // never reads.
    ASSERT_TRUE(session->send(std::string(900 * 1024, 'a')));
    EXPECT_TRUE(session->send(std::string(900 * 1024, 'b')));
    EXPECT_FALSE(session->send(std::string(300 * 1024, 'c'))) << "past 2 MiB of queued bytes";
    for (int i = 2; i < 16; ++i) EXPECT_TRUE(session->send("s")) << i;
    EXPECT_FALSE(session->send("s")) << "a 17th frame";
    EXPECT_TRUE(sawStatus({QANSessionSocket::Ended, ETIMEDOUT}));
}

TEST_F(SessionTest, ClearDuringAHalfWrittenFrameResetsTheConnection) {
    auto session = connectToServer({"--mode", "noread"});
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->send(std::string(900 * 1024, 'a')));
    // Give the pump a moment to write part of the frame; clear resets either way it went.
    usleep(200'000);
    session->clear();
    ASSERT_TRUE(sawStatus({QANSessionSocket::Ended, ECONNRESET}));
    EXPECT_TRUE(sawStatus({QANSessionSocket::Reconnected, 0}));
}

TEST_F(SessionTest, GivesUpAfterTenAttemptsAndThenRefusesToConnect) {
    auto session = connectToServer({"--mode", "silent"});
    ASSERT_TRUE(session);
    server->stop();
    ASSERT_TRUE(sawStatus({QANSessionSocket::GaveUp, ENOENT}));
    int reason = -1;
    EXPECT_FALSE(session->connect(reason));
    EXPECT_EQ(ENOTCONN, reason);
}

// A listener in the test process with the smallest backlog that never accepts by itself: once
// fill() has queued connections up to its limit, a further connect is refused with EAGAIN.
class FullBacklogServer {
  public:
    explicit FullBacklogServer(const std::string& path) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un addr = address(path);
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 0) != 0) {
            error_ = std::string("listener: ") + std::strerror(errno);
        }
        path_ = path;
    }
    ~FullBacklogServer() {
        drain();
        closeAccepted();
        if (listener_ >= 0) ::close(listener_);
    }

    const std::string& error() const { return error_; }

    // Queues connections until the backlog refuses one; true when it was filled that way.
    bool fill() {
        for (int i = 0; i < 64; ++i) {
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_un addr = address(path_);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                fillers_.push_back(fd);
                continue;
            }
            const int err = errno;
            ::close(fd);
            return err == EAGAIN && !fillers_.empty();
        }
        return false;
    }

    // Takes the fillers' connections off the backlog (the oldest queued ones) and drops them.
    void drain() {
        for (int fd : fillers_) {
            ::close(fd);
            if (int taken = acceptOne(); taken >= 0) {
                accepted_.pop_back();
                ::close(taken);
            }
        }
        fillers_.clear();
    }

    // Accepts the next queued connection and keeps it open; -1 when none came in time.
    int acceptOne() {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(kAcceptPatience.count())) != 1) return -1;
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) accepted_.push_back(fd);
        return fd;
    }

    void closeAccepted() {
        for (int fd : accepted_) ::close(fd);
        accepted_.clear();
    }

  private:
    static constexpr std::chrono::milliseconds kAcceptPatience = piplet::testing::kPatience;

    static sockaddr_un address(const std::string& path) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        return addr;
    }

    std::string path_;
    std::string error_;
    int listener_ = -1;
    std::vector<int> fillers_;
    std::vector<int> accepted_;
};

// Reads one whole frame from a blocking descriptor; empty when the stream ends first.
std::string readFrame(int fd) {
    unsigned char header[piplet::kFrameHeaderBytes];
    if (::recv(fd, header, sizeof header, MSG_WAITALL) != static_cast<ssize_t>(sizeof header)) {
        return {};
    }
    std::string payload(piplet::decodeFrameLength(header), '\0');
    if (::recv(fd, payload.data(), payload.size(), MSG_WAITALL) !=
        static_cast<ssize_t>(payload.size())) {
        return {};
    }
    return payload;
}

TEST_F(SessionTest, AFullBacklogFailsTheConnectWithoutReachingThePeerCheck) {
    FullBacklogServer server(path);
    ASSERT_EQ("", server.error());
    ASSERT_TRUE(server.fill()) << "the backlog never filled";
    int checks = 0;
    auto session = makeSession([&](int fd) {
        ++checks;
        return piplet::peerRunsAsCurrentUser(fd);
    });
    int reason = -1;
    EXPECT_FALSE(session->connect(reason));
    EXPECT_EQ(EAGAIN, reason);
    EXPECT_EQ(0, checks) << "an unconnected descriptor went to the peer check";
    EXPECT_FALSE(session->isConnected());
    EXPECT_FALSE(session->send("x"));
}

TEST_F(SessionTest, AFullBacklogDuringReconnectionIsRetriedUntilItClears) {
    FullBacklogServer server(path);
    ASSERT_EQ("", server.error());
    std::atomic<int> checks{0};
    auto session = makeSession([&](int fd) {
        ++checks;
        return piplet::peerRunsAsCurrentUser(fd);
    });
    int reason = -1;
    ASSERT_TRUE(session->connect(reason)) << reason;
    ASSERT_GE(server.acceptOne(), 0);
    ASSERT_TRUE(server.fill()) << "the backlog never filled";

    server.closeAccepted();
    ASSERT_TRUE(sawStatus({QANSessionSocket::Ended, ECONNRESET}));
    // Attempts are one second apart: over two of them meet the full backlog and must neither
    // report a reconnection nor end a connection that was never made.
    EXPECT_FALSE(statuses.waitFor([](auto& seen) { return seen.size() > 1; },
                                  std::chrono::milliseconds(2500)))
        << "a refused connect was taken for a connection";

    server.drain();
    const int accepted = server.acceptOne();
    ASSERT_GE(accepted, 0);
    ASSERT_TRUE(sawStatus({QANSessionSocket::Reconnected, 0}));
    ASSERT_TRUE(session->send("after the backlog cleared"));
    EXPECT_EQ("after the backlog cleared", readFrame(accepted));
    EXPECT_EQ(2u, statuses.seen().size());
    EXPECT_EQ(2, checks.load()) << "only the two real connections reach the peer check";
}

// Through the socket client: the session carries payloads to the client's callbacks and
// reports its life as monitor events.
TEST_F(SessionTest, TheSocketClientForwardsToItsSession) {
    TestServerProcess echo(path, {"--mode", "echo", "--on-connect", "raw:hello"});
    ASSERT_TRUE(echo.started()) << echo.error();
    QANSocketClient client(path);
    EventRecorder<int> events;
    client.setMessageCallback([this](const std::string& p) { payloads.push(p); });
    client.setMonitorCallback(
        [&](QANSocketClient::MonitorEvent e, int, const std::string&) { events.push(int(e)); });
    client.useSessionBoundDelivery(piplet::peerRunsAsCurrentUser);
    IPCError error;
    ASSERT_TRUE(client.connectToServer(&error)) << error.message;
    EXPECT_TRUE(client.isConnected());
    EXPECT_TRUE(client.sendMessage("ping"));
    EXPECT_FALSE(client.sendMessage(std::string(kMax + 1, 'x')));
    ASSERT_TRUE(payloads.waitFor([](auto& seen) { return seen.size() >= 2; }));
    EXPECT_EQ((std::vector<std::string>{"hello", "ping"}), payloads.seen());

    ASSERT_TRUE(echo.restart()) << echo.error();
    ASSERT_TRUE(events.waitFor([](auto& seen) { return seen.size() >= 2; }));
    EXPECT_EQ((std::vector<int>{3, 4}), events.seen());
    EXPECT_TRUE(payloads.waitFor([](auto& seen) {
        return std::find(seen.begin(), seen.end(), "registerToServer") != seen.end();
    }));
    client.disconnect();
    EXPECT_FALSE(client.isConnected());
}

TEST_F(SessionTest, TheSocketClientReportsAFailedSessionConnect) {
    QANSocketClient client(path);
    client.useSessionBoundDelivery(piplet::peerRunsAsCurrentUser);
    IPCError error;
    EXPECT_FALSE(client.connectToServer(&error));
    EXPECT_EQ((IPCError{ENOENT, "session connection failed"}), error);
}

}  // namespace
