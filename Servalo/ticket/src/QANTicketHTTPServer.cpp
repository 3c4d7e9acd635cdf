#include "Servalo/Ticket/QANTicketHTTPServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Servalo/ServaloLog.h"
#include "qan/process/detached.h"

#define TICKET_LOG(level, format, ...) \
    SERVALO_LOG(::servalo::LogLevel::level, "[QANTicketHTTPServer] " format, ##__VA_ARGS__)

namespace servalo::ticket {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadLimit = 4095;
constexpr int kAcceptsPerWake = 32;

bool openWithDesktop(const std::string& url) {
    auto started = qan::process::startDetached({"xdg-open", url});
    if (!started.ok) TICKET_LOG(Error, "ERROR: xdg-open failed: %s", started.error.c_str());
    return started.ok;
}

}  // namespace

QANTicketHTTPServer& QANTicketHTTPServer::sharedInstance() {
    static QANTicketHTTPServer instance;
    return instance;
}

QANTicketHTTPServer::QANTicketHTTPServer(TicketServerOptions options)
    : options_(std::move(options)) {
    if (!options_.openURL) options_.openURL = openWithDesktop;
}

QANTicketHTTPServer::~QANTicketHTTPServer() {
    serverQueue_.sync([this] { stopServerInternal(); });
    readSources_.stop();
}

void QANTicketHTTPServer::startServer(std::function<void(int)> started) {
    serverQueue_.async([this, started = std::move(started)] {
        startServerInternal();
        if (started) started(listenPort_.load());
    });
}

void QANTicketHTTPServer::stopServer() {
    serverQueue_.async([this] { stopServerInternal(); });
}

void QANTicketHTTPServer::completeRequest(const std::string& ticket, const std::string& result) {
    serverQueue_.async([this, ticket, result] { completeRequestInternal(ticket, result); });
}

void QANTicketHTTPServer::sync(const std::function<void()>& task) { serverQueue_.sync(task); }

std::size_t QANTicketHTTPServer::pendingConnectionCount() {
    std::size_t count = 0;
    serverQueue_.sync([&] { count = pendingConnections_.size(); });
    return count;
}

void QANTicketHTTPServer::startServerInternal() {
    if (listenFd_ >= 0) {
        TICKET_LOG(Info, "Server already running on port %d", listenPort_.load());
        return;
    }
    for (uint16_t port : options_.ports) {
        if (!tryBindPort(port)) continue;
        TICKET_LOG(Info, "Successfully bound to port %d", listenPort_.load());
        setupAcceptSource();
        return;
    }
    TICKET_LOG(Error, "ERROR: Failed to bind any port (13900-13902)");
}

bool QANTicketHTTPServer::tryBindPort(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        TICKET_LOG(Error, "socket() failed: %s", std::strerror(errno));
        return false;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never any other address
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        TICKET_LOG(Error, "bind() port %d failed: %s", port, std::strerror(errno));
        close(fd);
        return false;
    }
    if (listen(fd, options_.listenBacklog) != 0) {
        TICKET_LOG(Error, "listen() port %d failed: %s", port, std::strerror(errno));
        close(fd);
        return false;
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    listenFd_ = fd;
    listenPort_ = ntohs(address.sin_port);
    return true;
}

void QANTicketHTTPServer::setupAcceptSource() {
    const int fd = listenFd_;
    if (!readSources_.watch(fd, [this, fd] {
            if (listenFd_ == fd) handleAccept();
        })) {
        TICKET_LOG(Error, "ERROR: cannot watch the listening socket: %s", std::strerror(errno));
        return;
    }
    TICKET_LOG(Info, "Accept source started on port %d", listenPort_.load());
}

void QANTicketHTTPServer::handleAccept() {
    for (int i = 0; i < kAcceptsPerWake; ++i) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                TICKET_LOG(Error, "accept() failed: %s", std::strerror(errno));
            break;
        }
        TICKET_LOG(Info, "Accepted connection fd=%d", fd);
        if (unreadConnections_.size() >= options_.maxUnreadConnections) {
            TICKET_LOG(Warn, "Too many connections waiting for a request, closing fd=%d", fd);
            close(fd);
            continue;
        }
        const uint64_t id = nextConnectionId_++;
        auto& entry = unreadConnections_[fd];
        entry.id = id;
        entry.readTimer =
            qan::dispatch::Timer::oneShot(options_.readTimeout, serverQueue_, [this, fd, id] {
                auto it = unreadConnections_.find(fd);
                if (it == unreadConnections_.end() || it->second.id != id) return;
                TICKET_LOG(Info, "read() failed or connection closed, fd=%d", fd);
                closeUnread(fd);
            });
        entry.readTimer->start();
        if (!readSources_.watch(fd, [this, fd, id] { readRequest(fd, id); })) {
            TICKET_LOG(Info, "read() failed or connection closed, fd=%d", fd);
            closeUnread(fd);
        }
    }
    setupAcceptSource();
}

void QANTicketHTTPServer::closeUnread(int fd) {
    auto it = unreadConnections_.find(fd);
    if (it == unreadConnections_.end()) return;
    it->second.readTimer->cancel();
    readSources_.unwatch(fd);
    unreadConnections_.erase(it);
    close(fd);
}

void QANTicketHTTPServer::readRequest(int fd, uint64_t id) {
    auto unread = unreadConnections_.find(fd);
    if (unread == unreadConnections_.end() || unread->second.id != id) return;  // timed out
    char buffer[kReadLimit];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        readSources_.watch(fd, [this, fd, id] { readRequest(fd, id); });
        return;
    }
    if (n <= 0) {
        TICKET_LOG(Info, "read() failed or connection closed, fd=%d", fd);
        closeUnread(fd);
        return;
    }
    unread->second.readTimer->cancel();
    unreadConnections_.erase(unread);

    auto ticket = extractTicketFromRawData(std::string_view(buffer, static_cast<std::size_t>(n)),
                                           options_.probeSuffix);
    if (!ticket) {
        TICKET_LOG(Info, "No ticket found, closing connection fd=%d", fd);
        close(fd);
        return;
    }
    TICKET_LOG(Info, "Extracted ticket=%s", ticket->c_str());

    const auto now = Clock::now();
    pruneRecentTickets(now);
    if (auto recent = recentTickets_.find(*ticket); recent != recentTickets_.end()) {
        const double ago = std::chrono::duration<double>(now - recent->second).count();
        TICKET_LOG(Info, "Ticket=%s was forwarded %.1fs ago, skip (rate limit 5s)", ticket->c_str(),
                   ago);
        close(fd);
        return;
    }
    if (pendingConnections_.size() >= options_.maxHeldConnections &&
        pendingConnections_.count(*ticket) == 0) {
        TICKET_LOG(Warn, "Too many held connections, closing fd=%d ticket=%s", fd, ticket->c_str());
        close(fd);
        return;
    }
    if (forwardLimitReached(now)) {
        TICKET_LOG(Warn, "Forward limit reached, closing fd=%d ticket=%s", fd, ticket->c_str());
        close(fd);
        return;
    }
    recentTickets_[*ticket] = now;
    recentForwards_.push_back(now);
    storePendingConnection(fd, *ticket);
    forwardTicketToStore(*ticket, 0);
}

bool QANTicketHTTPServer::forwardLimitReached(Clock::time_point now) {
    while (!recentForwards_.empty() && now - recentForwards_.front() >= std::chrono::seconds(1))
        recentForwards_.pop_front();
    return recentForwards_.size() >= options_.maxForwardsPerSecond;
}

void QANTicketHTTPServer::pruneRecentTickets(Clock::time_point now) {
    for (auto it = recentTickets_.begin(); it != recentTickets_.end();) {
        if (now - it->second >= options_.rateLimit)
            it = recentTickets_.erase(it);
        else
            ++it;
    }
}

void QANTicketHTTPServer::storePendingConnection(int fd, const std::string& ticket) {
    if (auto old = pendingConnections_.find(ticket); old != pendingConnections_.end()) {
        TICKET_LOG(Info, "Duplicate ticket=%s, closing old fd=%d", ticket.c_str(), old->second.fd);
        old->second.timeoutTimer->cancel();
        close(old->second.fd);
        pendingConnections_.erase(old);
    }
    QANPendingConnection connection;
    connection.fd = fd;
    connection.ticket = ticket;
    connection.createTime = Clock::now();
    connection.timeoutTimer =
        qan::dispatch::Timer::oneShot(options_.holdTime, serverQueue_, [this, ticket, fd] {
            auto it = pendingConnections_.find(ticket);
            if (it == pendingConnections_.end() || it->second.fd != fd) return;
            TICKET_LOG(Info, "Ticket=%s timeout, closing connection", ticket.c_str());
            close(it->second.fd);
            // The timer is running this very callback; its destructor does not wait for it.
            pendingConnections_.erase(it);
        });
    auto& stored = pendingConnections_[ticket] = std::move(connection);
    stored.timeoutTimer->start();
    TICKET_LOG(Info, "Stored pending connection: ticket=%s, fd=%d", ticket.c_str(), fd);
}

void QANTicketHTTPServer::forwardTicketToStore(const std::string& ticket, int silent) {
    char url[256];
    const int length = std::snprintf(url, sizeof url, kStoreRouteFormat, ticket.c_str(), silent);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof url) {
        TICKET_LOG(Error, "ERROR: Failed to create URL for ticket=%s", ticket.c_str());
        return;
    }
    if (!options_.openURL(url)) {
        TICKET_LOG(Error, "ERROR: Failed to open URL for ticket=%s", ticket.c_str());
        return;
    }
    TICKET_LOG(Info, "Forwarded ticket=%s to store via URL scheme (silent=%d)", ticket.c_str(),
               silent);
}

void QANTicketHTTPServer::completeRequestInternal(const std::string& ticket,
                                                  const std::string& result) {
    auto it = pendingConnections_.find(ticket);
    if (it == pendingConnections_.end()) {
        TICKET_LOG(Info, "No pending connection for ticket=%s (may have timed out)",
                   ticket.c_str());
        return;
    }
    it->second.timeoutTimer->cancel();
    close(it->second.fd);
    pendingConnections_.erase(it);
    TICKET_LOG(Info, "Completed and closed connection: ticket=%s, result=%s", ticket.c_str(),
               result.c_str());
}

void QANTicketHTTPServer::stopServerInternal() {
    if (listenFd_ >= 0) {
        readSources_.unwatch(listenFd_);
        close(listenFd_);
        listenFd_ = -1;
    }
    while (!unreadConnections_.empty()) closeUnread(unreadConnections_.begin()->first);
    for (auto& [ticket, connection] : pendingConnections_) {
        connection.timeoutTimer->cancel();
        close(connection.fd);
    }
    pendingConnections_.clear();
    listenPort_ = 0;
    TICKET_LOG(Info, "Server stopped");
}

void startTicketServer() {
    QANTicketHTTPServer::sharedInstance().startServer([](int port) {
        if (port == 0)
            SERVALO_LOG(LogLevel::Error,
                        "[QANTicketHTTPServer] ERROR: 服务器启动失败，域名探测功能不可用");
    });
}

}  // namespace servalo::ticket
