// The socket side of the message centre: accepting, reading frames, writing frames and the
// end of a connection.

#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "QANSocketClient/frame_format.h"
#include "Servalo/QANMessageCenter.h"
#include "Servalo/ServaloLog.h"
#include "Servalo/SocketWriteErrors.h"

namespace servalo {

namespace {
constexpr std::size_t kReadChunk = 64 * 1024;
// Unsent bytes of one peer from which they are written at once, not at the end of the batch.
constexpr std::size_t kGatherBytes = 64 * 1024;
}  // namespace

ServerSocketOutcome QANMessageCenter::openSocketServer() {
    ServerSocket opened = openServerSocket(env_.socketPath);
    if (opened.outcome == ServerSocketOutcome::Listening) {
        loop_.sync([&] { listenFd_ = opened.fd; });
    }
    return opened.outcome;
}

bool QANMessageCenter::startAccepting() {
    bool watching = false;
    loop_.sync([&] {
        if (listenFd_ < 0) return;
        watching = loop_.watch(listenFd_, EPOLLIN, [this](uint32_t) { acceptPending(); });
        if (!watching) {
            ::close(listenFd_);
            listenFd_ = -1;
        }
    });
    if (!watching) {
        SERVALO_LOG(LogLevel::Error, "[UDS] cannot watch the listening socket");
        return false;
    }
    SERVALO_LOG(LogLevel::Info, "[UDS] Daemon started. Listening at: %s", env_.socketPath.c_str());
    return true;
}

ServerSocketOutcome QANMessageCenter::setupSocketServer() {
    const ServerSocketOutcome opened = openSocketServer();
    if (opened != ServerSocketOutcome::Listening) return opened;
    return startAccepting() ? opened : ServerSocketOutcome::Failed;
}

void QANMessageCenter::acceptPending() {
    for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            SERVALO_LOG(LogLevel::Info, "[UDS] Client connected fd=%d", fd);
            acceptNewConnection(fd);
            continue;
        }
        int e = errno;
        if (e == EINTR || e == ECONNABORTED) {
            SERVALO_LOG(LogLevel::Warn, "[UDS] accept %d(%s), continue accepting", e, strerror(e));
            continue;
        }
        if (e == EAGAIN || e == EWOULDBLOCK) return;
        SERVALO_LOG(LogLevel::Error, "[UDS] accept fatal error errno=%d(%s), server exiting", e,
                    strerror(e));
        loop_.closeWatched(listenFd_);
        listenFd_ = -1;
        if (env_.fatalAcceptFailure) {
            env_.fatalAcceptFailure();
        } else {
            std::_Exit(1);
        }
        return;
    }
}

void QANMessageCenter::acceptNewConnection(int fd) {
    PeerCredentials peer = peerCredentials(fd);
    if (!peer.known || peer.uid != ::geteuid()) {
        SERVALO_LOG(LogLevel::Warn, "[UDS] refused fd=%d: peer uid=%u pid=%d is not this user", fd,
                    static_cast<unsigned>(peer.uid), static_cast<int>(peer.pid));
        ::close(fd);
        return;
    }
    auto conn = std::make_shared<QANClientConnection>();
    conn->socketFd = fd;
    conn->processPID = peer.pid;
    {
        std::lock_guard lock(clientMapLock_);
        clientMap_[fd] = conn;
    }
    open_[fd] = conn;
    if (!loop_.watch(fd, EPOLLIN, [this, fd](uint32_t events) { onConnectionEvent(fd, events); })) {
        SERVALO_LOG(LogLevel::Error, "[UDS] cannot watch fd=%d", fd);
        handleDisconnect(fd);
    }
}

void QANMessageCenter::onConnectionEvent(int fd, uint32_t events) {
    auto it = open_.find(fd);
    if (it == open_.end()) return;
    ConnectionPtr conn = it->second;
    if ((events & EPOLLOUT) != 0) flush(conn);
    if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) readFrom(conn);
}

void QANMessageCenter::readFrom(const ConnectionPtr& conn) {
    char chunk[kReadChunk];
    ssize_t n = ::recv(conn->socketFd, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
        // Frames still unsent to a peer that went away: the write fails now, as it would at
        // the next writable moment, and is handled as a broken connection (a Wine request
        // goes to recovery, the loss is logged).
        if (conn->unsentBytes() > 0 && !conn->shutDown) flush(conn);
        handleDisconnect(conn->socketFd);
        return;
    }
    conn->buffer.append(chunk, static_cast<std::size_t>(n));
    while (conn->isAlive && !conn->shutDown) {
        FrameBuffer::Next next = conn->buffer.next(conn->isRegistered());
        if (next.status == FrameBuffer::Status::Incomplete) break;
        if (next.status == FrameBuffer::Status::Refused) {
            SERVALO_LOG(LogLevel::Warn, "[UDS] frame length %u refused (registered=%d), fd=%d",
                        next.announced, conn->isRegistered() ? 1 : 0, conn->socketFd);
            shutDown(conn, "frame length");
            break;
        }
        processMessage(next.body, conn);
    }
}

void QANMessageCenter::enqueueFrame(const ConnectionPtr& conn, std::string_view body) {
    if (!conn->isAlive || conn->shutDown) return;
    if (conn->unsentBytes() == 0) {
        conn->unsent.clear();
        conn->unsentOffset = 0;
    }
    conn->unsent += piplet::encodeFrameHeader(static_cast<uint32_t>(body.size()));
    conn->unsent.append(body);
    // Small frames wait for the end of the batch and leave together; large ones go now, so
    // that the cap below only ever counts what the peer has not taken.
    if (conn->unsentBytes() >= kGatherBytes && !conn->waitsWritable) {
        flush(conn);
        if (conn->shutDown) return;
    }
    if (conn->unsentBytes() > kMaxUnsentBytesPerConnection) {
        SERVALO_LOG(LogLevel::Warn,
                    "[UDS] %s fd=%d stopped reading: %lu bytes unsent, disconnecting",
                    conn->processType.c_str(), conn->socketFd,
                    static_cast<unsigned long>(conn->unsentBytes()));
        conn->unsent.clear();
        conn->unsentOffset = 0;
        shutDown(conn, "send queue over its cap");
        return;
    }
    if (conn->unsentBytes() > 0 && !conn->waitsWritable && !conn->flushQueued) {
        conn->flushQueued = true;
        toFlush_.push_back(conn);
    }
}

void QANMessageCenter::flushGathered() {
    std::vector<ConnectionPtr> batch;
    batch.swap(toFlush_);
    for (const ConnectionPtr& conn : batch) {
        conn->flushQueued = false;
        if (conn->isAlive && !conn->shutDown && !conn->waitsWritable) flush(conn);
    }
}

void QANMessageCenter::flush(const ConnectionPtr& conn) {
    while (conn->unsentBytes() > 0) {
        ssize_t n = ::send(conn->socketFd, conn->unsent.data() + conn->unsentOffset,
                           conn->unsentBytes(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            conn->unsentOffset += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!conn->waitsWritable && loop_.modify(conn->socketFd, EPOLLIN | EPOLLOUT)) {
                conn->waitsWritable = true;
            }
            return;
        }
        const int e = n < 0 ? errno : EIO;
        std::string frames;
        frames.swap(conn->unsent);
        const std::size_t written = conn->unsentOffset;
        conn->unsentOffset = 0;
        SERVALO_LOG(LogLevel::Warn,
                    "write to target:%s incomplete. expected: %lu, actual: %lu, error(%s), "
                    "errno=%d",
                    conn->processType.c_str(), static_cast<unsigned long>(frames.size()),
                    static_cast<unsigned long>(written), strerror(e), e);
        // Only a broken connection means a Wine that died behind its socket; after any other
        // failure the requests end with the connection and are answered as such.
        if (conn->processType == "wine" && isBrokenConnectionError(e)) {
            recoverWineZombie(conn, frames, written, "写入失败 errno=" + std::to_string(e));
        }
        shutDown(conn, "write failed");
        return;
    }
    conn->unsent.clear();
    conn->unsentOffset = 0;
    if (conn->waitsWritable && conn->isAlive && !conn->shutDown) {
        loop_.modify(conn->socketFd, EPOLLIN);
        conn->waitsWritable = false;
    }
}

void QANMessageCenter::shutDown(const ConnectionPtr& conn, const char* why) {
    if (conn->shutDown) return;
    // What was routed to the peer earlier in this batch still goes out first.
    if (conn->unsentBytes() > 0 && !conn->waitsWritable) {
        flush(conn);
        if (conn->shutDown) return;
    }
    conn->shutDown = true;
    SERVALO_LOG(LogLevel::Info, "[UDS] shut down fd=%d type=%s: %s", conn->socketFd,
                conn->processType.c_str(), why);
    ::shutdown(conn->socketFd, SHUT_RDWR);
    // The reader sees the end of the stream next and closes the socket there.
    loop_.modify(conn->socketFd, EPOLLIN);
    conn->waitsWritable = false;
}

bool QANMessageCenter::recoverWineZombie(const ConnectionPtr& conn, std::string_view frames,
                                         std::size_t written, const std::string& reason) {
    if (!env_.wineZombieConnection) return false;
    std::vector<std::string> requests;
    std::size_t at = 0;
    while (frames.size() - at >= piplet::kFrameHeaderBytes) {
        const uint32_t length =
            piplet::decodeFrameLength(reinterpret_cast<const unsigned char*>(frames.data() + at));
        const std::size_t end = at + piplet::kFrameHeaderBytes + length;
        if (end > frames.size()) break;
        if (end > written) {
            std::string_view body = frames.substr(at + piplet::kFrameHeaderBytes, length);
            Message message = Message::parse(body, nullptr, /*allow_exceptions=*/false);
            if (message.is_object() && message.value("type", "") == "request") {
                requests.emplace_back(body);
            }
        }
        at = end;
    }
    if (requests.empty()) return false;
    // From here the departure keeps the Wine queue for the retry instead of clearing it, and
    // the queue holds what the recovery puts back until a Wine is ready again.
    conn->isZombieRecovering = true;
    wineQueue_->pauseProcessing();
    std::weak_ptr<QANClientConnection> weak = conn;
    std::weak_ptr<int> lifetime = lifetime_;
    IoLoop* loop = &loop_;
    // May be called on any thread and after the centre is gone: the loop decides.
    const std::function<void()> shut = [this, weak, lifetime, loop] {
        loop->runOrPost([this, weak, lifetime] {
            ConnectionPtr target = weak.lock();
            if (target && !lifetime.expired()) shutDownAsZombie(target);
        });
    };
    // Each request goes back to the front of the queue: the last first keeps their order.
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
        env_.wineZombieConnection(conn->processPID, conn->socketFd, *it, reason, shut);
    }
    return true;
}

void QANMessageCenter::shutDownAsZombie(const ConnectionPtr& conn) {
    auto open = open_.find(conn->socketFd);
    if (open == open_.end() || open->second != conn) return;
    {
        std::lock_guard lock(clientMapLock_);
        conn->isZombieRecovering = true;
        conn->isAlive = false;
    }
    conn->unsent.clear();
    conn->unsentOffset = 0;
    shutDown(conn, "zombie Wine connection");
}

void QANMessageCenter::handleDisconnect(int fd) {
    ConnectionPtr gone;
    std::size_t remaining = 0;
    {
        std::lock_guard lock(clientMapLock_);
        auto it = clientMap_.find(fd);
        if (it != clientMap_.end()) {
            gone = it->second;
            gone->isAlive = false;
            clientMap_.erase(it);
        }
        remaining = clientMap_.size();
    }
    loop_.unwatch(fd);
    open_.erase(fd);
    if (!gone) {
        SERVALO_LOG(LogLevel::Info, "[IPC断开] fd=%d 未找到对应连接记录，直接关闭", fd);
        ::close(fd);
        return;
    }
    SERVALO_LOG(LogLevel::Info,
                "[IPC断开] type=%s, pid=%d, fd=%d, registerTime=%.3f, 剩余连接数:%lu",
                gone->processType.c_str(), gone->processPID, fd, gone->registerTime,
                static_cast<unsigned long>(remaining));
    ::close(fd);
    handleRoleDisconnect(*gone);
}

}  // namespace servalo
