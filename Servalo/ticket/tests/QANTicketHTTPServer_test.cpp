#include "Servalo/Ticket/QANTicketHTTPServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "qan/testsupport/stderr_capture.h"
#include "qan/testsupport/test_root.h"

namespace servalo::ticket {
namespace {

using namespace std::chrono_literals;

// Generous bound for waits on the server: reaching it means the behaviour never happened.
constexpr auto kPatience = 10s;

std::string request(const std::string& ticket) {
    return "GET /probe HTTP/1.1\r\nHost: " + ticket + std::string(kProbeDomainSuffix) +
           ":13900\r\nUser-Agent: probe\r\n\r\n";
}

std::string routeFor(const std::string& ticket) {
    return "qan://domainProbe/dispatch?ticket=" + ticket + "&silent=0&internal_route=1";
}

// A loopback socket listening on some free port, to make a port "in use".
struct BusyPort {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    uint16_t port = 0;
    BusyPort() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd, 1);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~BusyPort() { close(fd); }
};

class Client {
  public:
    explicit Client(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { close(fd_); }
    bool connected() const { return connected_; }
    void send(const std::string& text) {
        ASSERT_EQ(write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void finishSending() { shutdown(fd_, SHUT_WR); }

    // Waits for the server to close; false if it wrote anything or never closed.
    bool closedWithoutBytes() {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) != 1)
            return false;
        char byte;
        return read(fd_, &byte, 1) == 0;
    }
    bool stillOpen() {
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, 0) == 0;
    }

  private:
    int fd_;
    bool connected_ = false;
};

class TicketServer : public ::testing::Test {
  protected:
    TicketServerOptions options() {
        TicketServerOptions o;
        o.ports = {0};
        o.openURL = [this](const std::string& url) {
            std::lock_guard lock(mutex_);
            urls_.push_back(url);
            changed_.notify_all();
            return true;
        };
        return o;
    }
    void start(TicketServerOptions o) {
        server_ = std::make_unique<QANTicketHTTPServer>(std::move(o));
        server_->startServer();
        server_->sync([] {});
        ASSERT_NE(server_->listenPort(), 0);
    }
    void startWith(const std::function<void(TicketServerOptions&)>& adjust) {
        auto o = options();
        adjust(o);
        start(std::move(o));
    }
    bool waitForUrls(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return urls_.size() >= count; });
    }
    // A client whose request for `ticket` has led to the `forwards`-th hand-over; null when the
    // hand-over never came.
    std::unique_ptr<Client> forwardedClient(const std::string& ticket, std::size_t forwards) {
        auto client = std::make_unique<Client>(server_->listenPort());
        client->send(request(ticket));
        if (!waitForUrls(forwards)) return nullptr;
        return client;
    }
    std::vector<std::string> urls() {
        std::lock_guard lock(mutex_);
        return urls_;
    }

    qan::testsupport::TestRoot root_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> urls_;
    std::unique_ptr<QANTicketHTTPServer> server_;
};

TEST_F(TicketServer, HoldsTheConnectionUntilTheResultAndForwardsTheTicket) {
    start(options());
    Client client(server_->listenPort());
    ASSERT_TRUE(client.connected());
    client.send(request("abc"));
    ASSERT_TRUE(waitForUrls(1));
    EXPECT_EQ(urls(), std::vector<std::string>{routeFor("abc")});
    EXPECT_EQ(server_->pendingConnectionCount(), 1u);
    EXPECT_TRUE(client.stillOpen());

    server_->completeRequest("abc", "ok");
    EXPECT_TRUE(client.closedWithoutBytes());
    EXPECT_EQ(server_->pendingConnectionCount(), 0u);
}

struct RefusedCase {
    const char* name;
    std::string data;
};

class TicketServerRefuses : public TicketServer,
                            public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(TicketServerRefuses, ClosesAtOnceWithoutForwarding) {
    start(options());
    Client client(server_->listenPort());
    ASSERT_TRUE(client.connected());
    if (!GetParam().data.empty()) client.send(GetParam().data);
    client.finishSending();
    EXPECT_TRUE(client.closedWithoutBytes());
    server_->sync([] {});
    EXPECT_TRUE(urls().empty());
    EXPECT_EQ(server_->pendingConnectionCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, TicketServerRefuses,
    ::testing::Values(RefusedCase{"NothingSent", ""},
                      RefusedCase{"NoTicket", "GET / HTTP/1.1\r\nHost: example.com\r\n\r\n"},
                      RefusedCase{"SuffixAtFirstByte", std::string(kProbeDomainSuffix) + "\r\n"},
                      RefusedCase{"TicketTooLong",
                                  request(std::string(kMaxTicketLength + 1, 'z'))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TicketServer, ClosesAClientThatSendsNothingAfterTheReadTimeOut) {
    startWith([](TicketServerOptions& o) { o.readTimeout = 100ms; });
    Client silent(server_->listenPort());
    ASSERT_TRUE(silent.connected());
    EXPECT_TRUE(silent.closedWithoutBytes());
}

TEST_F(TicketServer, SameTicketAfterTheRateLimitReplacesTheHeldConnection) {
    startWith([](TicketServerOptions& o) { o.rateLimit = 50ms; });
    auto first = forwardedClient("again", 1);
    ASSERT_TRUE(first);
    std::this_thread::sleep_for(100ms);  // past the rate limit window

    auto second = forwardedClient("again", 2);
    ASSERT_TRUE(second);
    EXPECT_TRUE(first->closedWithoutBytes());
    EXPECT_TRUE(second->stillOpen());
    EXPECT_EQ(server_->pendingConnectionCount(), 1u);
    EXPECT_EQ(urls(), (std::vector<std::string>{routeFor("again"), routeFor("again")}));
}

TEST_F(TicketServer, HoldTimeOutClosesAndALateResultIsOnlyLogged) {
    startWith([](TicketServerOptions& o) { o.holdTime = 50ms; });
    auto client = forwardedClient("late", 1);
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->closedWithoutBytes());

    qan::testsupport::StderrCapture capture(root_.path() / "stderr.txt");
    server_->completeRequest("late", "ok");
    server_->sync([] {});
    EXPECT_NE(capture.Take().find("No pending connection for ticket=late (may have timed out)"),
              std::string::npos);
}

struct TurnAwayCase {
    const char* name;
    std::size_t maxHeld;
    std::size_t maxForwards;
    std::string secondTicket;
};

class TicketServerTurnsAway : public TicketServer,
                              public ::testing::WithParamInterface<TurnAwayCase> {};

TEST_P(TicketServerTurnsAway, ClosesTheSecondClientAndKeepsTheFirst) {
    startWith([this](TicketServerOptions& o) {
        o.maxHeldConnections = GetParam().maxHeld;
        o.maxForwardsPerSecond = GetParam().maxForwards;
    });
    auto first = forwardedClient("one", 1);
    ASSERT_TRUE(first);

    Client second(server_->listenPort());
    second.send(request(GetParam().secondTicket));
    EXPECT_TRUE(second.closedWithoutBytes());
    EXPECT_TRUE(first->stillOpen());
    EXPECT_EQ(urls(), std::vector<std::string>{routeFor("one")});
}

INSTANTIATE_TEST_SUITE_P(Limits, TicketServerTurnsAway,
                         ::testing::Values(TurnAwayCase{"SameTicketWithinRateLimit", 100, 100,
                                                        "one"},
                                           TurnAwayCase{"HeldConnectionsCap", 1, 100, "two"},
                                           TurnAwayCase{"ForwardsPerSecondCap", 100, 1, "two"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TicketServer, StopClosesHeldConnectionsAndTheListeningSocket) {
    start(options());
    const int port = server_->listenPort();
    Client client(port);
    client.send(request("held"));
    ASSERT_TRUE(waitForUrls(1));

    server_->stopServer();
    server_->sync([] {});
    EXPECT_TRUE(client.closedWithoutBytes());
    EXPECT_EQ(server_->listenPort(), 0);
    EXPECT_FALSE(Client(port).connected());
}

TEST_F(TicketServer, SkipsAPortInUse) {
    BusyPort busy;
    startWith([&](TicketServerOptions& o) { o.ports = {busy.port, 0}; });
    EXPECT_NE(server_->listenPort(), busy.port);
}

TEST_F(TicketServer, NoFreePortLeavesTheServerWithoutPort) {
    BusyPort busy;
    auto o = options();
    o.ports = {busy.port};
    server_ = std::make_unique<QANTicketHTTPServer>(std::move(o));
    qan::testsupport::StderrCapture capture(root_.path() / "stderr.txt");
    int reported = -1;
    server_->startServer([&](int port) { reported = port; });
    server_->sync([] {});
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(server_->listenPort(), 0);
    EXPECT_NE(capture.Take().find("ERROR: Failed to bind any port (13900-13902)"),
              std::string::npos);
}

TEST_F(TicketServer, FailedHandOverIsLoggedNotReportedAsForwarded) {
    auto o = options();
    o.openURL = [this](const std::string& url) {
        std::lock_guard lock(mutex_);
        urls_.push_back(url);
        changed_.notify_all();
        return false;
    };
    start(std::move(o));
    qan::testsupport::StderrCapture capture(root_.path() / "stderr.txt");
    auto client = forwardedClient("nostore", 1);
    ASSERT_TRUE(client);
    server_->sync([] {});
    const auto log = capture.Take();
    EXPECT_NE(log.find("ERROR: Failed to open URL for ticket=nostore"), std::string::npos);
    EXPECT_EQ(log.find("Forwarded ticket=nostore"), std::string::npos);
}

}  // namespace
}  // namespace servalo::ticket
