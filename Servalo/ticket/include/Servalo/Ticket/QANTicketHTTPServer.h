#pragma once
// The domain-probe ticket server: takes the ticket out of a request sent to 127.0.0.1, holds
// the connection open, hands the ticket to the store through its URL scheme and closes the
// connection when the store reports the probe's result or after the hold time. It never
// writes a byte to a client.
//
//   auto& server = QANTicketHTTPServer::sharedInstance();
//   server.startServer([](int port) { if (port == 0) reportUnavailable(); });
//   server.completeRequest(ticket, result);   // from the "domainProbeResult" message
//
// Everything runs on the serial queue "com.velmora.servalo.ticketserver"; the public calls
// only schedule work there and may come from any thread. Untrusted local clients are kept in
// bounds: a ticket is at most kMaxTicketLength letters, digits and "-"; a client that sends
// nothing is closed after the read time-out; held and not-yet-read connections are capped;
// the store is asked at most maxForwardsPerSecond times a second; tickets older than the rate
// limit window are forgotten.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Servalo/Ticket/ReadinessWatcher.h"
#include "Servalo/Ticket/TicketExtraction.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/dispatch/timer.h"

namespace servalo::ticket {

inline constexpr uint16_t kTicketServerPorts[] = {13900, 13901, 13902};
inline constexpr const char* kStoreRouteFormat =
    "qan://domainProbe/dispatch?ticket=%s&silent=%d&internal_route=1";

struct TicketServerOptions {
    // Tried in order; 0 binds any free port (for tests).
    std::vector<uint16_t> ports{std::begin(kTicketServerPorts), std::end(kTicketServerPorts)};
    std::string probeSuffix{kProbeDomainSuffix};
    int listenBacklog = 5;
    std::chrono::milliseconds holdTime{30000};
    std::chrono::milliseconds rateLimit{5000};
    std::chrono::milliseconds readTimeout{5000};
    std::size_t maxHeldConnections = 128;
    std::size_t maxUnreadConnections = 256;
    std::size_t maxForwardsPerSecond = 20;
    // Opens the store route; false when it could not be handed over. Empty: "xdg-open".
    std::function<bool(const std::string& url)> openURL;
};

// A connection held open until its ticket completes or times out.
struct QANPendingConnection {
    int fd = -1;
    std::string ticket;
    std::unique_ptr<qan::dispatch::Timer> timeoutTimer;
    std::chrono::steady_clock::time_point createTime;
};

class QANTicketHTTPServer {
  public:
    static QANTicketHTTPServer& sharedInstance();

    explicit QANTicketHTTPServer(TicketServerOptions options = {});
    ~QANTicketHTTPServer();  // stops and closes every socket
    QANTicketHTTPServer(const QANTicketHTTPServer&) = delete;
    QANTicketHTTPServer& operator=(const QANTicketHTTPServer&) = delete;

    // `started`, when given, runs on the server queue once the start has run, with the bound
    // port or 0.
    void startServer(std::function<void(int port)> started = {});
    void stopServer();
    void completeRequest(const std::string& ticket, const std::string& result);
    int listenPort() const { return listenPort_.load(); }

    // Runs `task` on the server queue after everything scheduled before it, and waits.
    void sync(const std::function<void()>& task);
    std::size_t pendingConnectionCount();

  private:
    struct UnreadConnection {
        uint64_t id = 0;
        std::unique_ptr<qan::dispatch::Timer> readTimer;
    };

    void startServerInternal();
    bool tryBindPort(uint16_t port);
    void setupAcceptSource();
    void handleAccept();
    void readRequest(int fd, uint64_t id);
    void closeUnread(int fd);
    bool forwardLimitReached(std::chrono::steady_clock::time_point now);
    void pruneRecentTickets(std::chrono::steady_clock::time_point now);
    void storePendingConnection(int fd, const std::string& ticket);
    void forwardTicketToStore(const std::string& ticket, int silent);
    void completeRequestInternal(const std::string& ticket, const std::string& result);
    void stopServerInternal();

    TicketServerOptions options_;
    std::atomic<int> listenPort_{0};
    int listenFd_ = -1;
    qan::dispatch::SerialQueue serverQueue_{"com.velmora.servalo.ticketserver"};
    ReadinessWatcher readSources_{serverQueue_};
    std::map<std::string, QANPendingConnection> pendingConnections_;
    std::map<std::string, std::chrono::steady_clock::time_point> recentTickets_;
    std::map<int, UnreadConnection> unreadConnections_;
    std::deque<std::chrono::steady_clock::time_point> recentForwards_;
    uint64_t nextConnectionId_ = 1;
};

// Starts the shared server and logs when it has no port; the service calls it only while
// "domainProbeEnabled" is on.
void startTicketServer();

}  // namespace servalo::ticket
