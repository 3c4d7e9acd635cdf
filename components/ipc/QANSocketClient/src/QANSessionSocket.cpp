#include "QANSocketClient/QANSessionSocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "QANSocketClient/frame_format.h"
#include "guarded_call.h"

namespace {

constexpr std::size_t kMaxPathBytes = 103;
constexpr const char* kTag = "QANSessionSocket";

using Clock = std::chrono::steady_clock;

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The incoming side of one connection: a length, then its payload.
struct Reader {
    unsigned char header[piplet::kFrameHeaderBytes] = {};
    std::size_t headerGot = 0;
    std::string payload;
    std::size_t payloadGot = 0;
    bool inPayload = false;
    std::optional<Clock::time_point> deadline;
};

}  // namespace

bool ConfigureFD(int fd) {
    int flags = fcntl(fd, F_GETFD);
    if (flags < 0 || fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0) return false;
    int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status | O_NONBLOCK) < 0) return false;
    // Linux has no SO_NOSIGPIPE: every send uses MSG_NOSIGNAL instead.
    return true;
}

QANSessionSocket::QANSessionSocket(std::string path, PeerCheck peerCheck,
                                   FrameCallback frameCallback, StatusCallback statusCallback)
    : path_(std::move(path)),
      peerCheck_(std::move(peerCheck)),
      frameCallback_(std::move(frameCallback)),
      statusCallback_(std::move(statusCallback)) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0) {
        wakeRead_ = pair[0];
        wakeWrite_ = pair[1];
        if (!ConfigureFD(wakeRead_) || !ConfigureFD(wakeWrite_)) {
            closeFd(wakeRead_);
            closeFd(wakeWrite_);
        }
    }
}

QANSessionSocket::~QANSessionSocket() {
    disconnect();
    closeFd(wakeRead_);
    closeFd(wakeWrite_);
}

int QANSessionSocket::openPeer(int& reason) {
    if (path_.empty() || path_.size() > kMaxPathBytes) {
        reason = ENAMETOOLONG;
        return -1;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || !ConfigureFD(fd)) {
        reason = errno;
        if (fd >= 0) ::close(fd);
        return -1;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        int err = errno;
        // Only EINPROGRESS means the connection is on its way. A Unix socket answers EAGAIN
        // when the server's backlog is full: nothing is connected and the descriptor must not
        // be used, so it fails like any other refused attempt.
        if (err == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int ready = poll(&p, 1, static_cast<int>(kConnectTimeout.count()));
            if (ready <= 0) {
                err = ready == 0 ? ETIMEDOUT : errno;
            } else {
                socklen_t len = sizeof err;
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
            }
        }
        if (err != 0) {
            reason = err;
            ::close(fd);
            return -1;
        }
    }
    if (!peerCheck_ || !peerCheck_(fd)) {
        reason = EPERM;
        ::close(fd);
        return -1;
    }
    reason = 0;
    return fd;
}

bool QANSessionSocket::connect(int& reason) {
    if (connected_) return true;
    {
        std::lock_guard lock(mutex_);
        if (pumpThread_.joinable() || stopping_ || wakeRead_ < 0) {
            reason = ENOTCONN;
            return false;
        }
    }
    int fd = openPeer(reason);
    if (fd < 0) return false;
    std::lock_guard lock(mutex_);
    if (stopping_ || pumpThread_.joinable()) {
        ::close(fd);
        reason = ENOTCONN;
        return false;
    }
    peer_ = fd;
    connected_ = true;
    pumpThread_ = std::thread(&QANSessionSocket::run, this);
    return true;
}

bool QANSessionSocket::send(const std::string& payload) {
    if (payload.empty() || payload.size() > piplet::kMaxSessionPayloadBytes) return false;
    {
        std::lock_guard lock(mutex_);
        std::size_t frameBytes = piplet::kFrameHeaderBytes + payload.size();
        if (!connected_ || stopping_ || queue_.size() >= kMaxQueuedFrames ||
            pendingBytes_ + frameBytes > kMaxQueuedBytes) {
            return false;
        }
        queue_.push_back(Frame{piplet::encodeFrame(payload), 0, Clock::now() + kWriteDeadline});
        pendingBytes_ += frameBytes;
    }
    wake();
    return true;
}

void QANSessionSocket::wake() {
    if (wakeWrite_ < 0) return;
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::send(wakeWrite_, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void QANSessionSocket::clear() {
    {
        std::lock_guard lock(mutex_);
        // A half-written frame cannot be withdrawn: the stream would be out of step.
        if (!queue_.empty() && queue_.front().sent > 0 && peer_ >= 0) {
            ::shutdown(peer_, SHUT_RDWR);
        }
        queue_.clear();
        pendingBytes_ = 0;
    }
    wake();
}

void QANSessionSocket::disconnect() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        connected_ = false;
        if (peer_ >= 0) ::shutdown(peer_, SHUT_RDWR);
    }
    wake();
    condition_.notify_all();
    if (pumpThread_.joinable() && pumpThread_.get_id() != std::this_thread::get_id()) {
        pumpThread_.join();
    }
}

int QANSessionSocket::pump(int fd) {
    Reader in;
    for (;;) {
        short events = POLLIN;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return ECANCELED;
            if (!queue_.empty()) {
                if (Clock::now() >= queue_.front().deadline) return ETIMEDOUT;
                events |= POLLOUT;
            }
        }
        if (in.deadline && Clock::now() >= *in.deadline) return ETIMEDOUT;

        pollfd fds[2] = {{fd, events, 0}, {wakeRead_, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(kPollInterval.count())) < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (::recv(wakeRead_, drain, sizeof drain, MSG_DONTWAIT) > 0) {
            }
        }
        if (fds[0].revents & (POLLERR | POLLNVAL)) return ECONNRESET;
        if (fds[0].revents & POLLOUT) {
            std::lock_guard lock(mutex_);
            if (!queue_.empty()) {
                Frame& front = queue_.front();
                ssize_t n = ::send(fd, front.bytes.data() + front.sent,
                                   front.bytes.size() - front.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) {
                    front.sent += static_cast<std::size_t>(n);
                    if (front.sent == front.bytes.size()) {
                        pendingBytes_ -= front.bytes.size();
                        queue_.pop_front();
                    }
                } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    return errno;
                }
            }
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP))) continue;
        char* target = nullptr;
        std::size_t want = 0;
        if (!in.inPayload) {
            target = reinterpret_cast<char*>(in.header) + in.headerGot;
            want = sizeof in.header - in.headerGot;
        } else {
            target = in.payload.data() + in.payloadGot;
            want = in.payload.size() - in.payloadGot;
        }
        ssize_t n = ::recv(fd, target, want, MSG_DONTWAIT);
        if (n == 0) return ECONNRESET;
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return errno;
        }
        if (!in.deadline) in.deadline = Clock::now() + kReceiveDeadline;
        if (!in.inPayload) {
            in.headerGot += static_cast<std::size_t>(n);
            if (in.headerGot < sizeof in.header) continue;
            uint32_t length = piplet::decodeFrameLength(in.header);
            if (length == 0 || length > piplet::kMaxSessionPayloadBytes) return EMSGSIZE;
            in.payload.assign(length, '\0');
            in.payloadGot = 0;
            in.inPayload = true;
            continue;
        }
        in.payloadGot += static_cast<std::size_t>(n);
        if (in.payloadGot < in.payload.size()) continue;
        std::string payload = std::move(in.payload);
        in = Reader{};
        piplet::callGuarded(kTag, frameCallback_, payload);
    }
}

void QANSessionSocket::dropPeerAndQueue() {
    connected_ = false;
    if (peer_ >= 0) {
        ::shutdown(peer_, SHUT_RDWR);
        ::close(peer_);
    }
    peer_ = -1;
    queue_.clear();
    pendingBytes_ = 0;
}

void QANSessionSocket::run() {
    int fd = -1;
    {
        std::lock_guard lock(mutex_);
        fd = peer_;
    }
    for (;;) {
        int reason = pump(fd);
        {
            std::lock_guard lock(mutex_);
            dropPeerAndQueue();
            if (stopping_) return;
        }
        piplet::callGuarded(kTag, statusCallback_, int{Ended}, reason);

        int lastReason = reason;
        fd = -1;
        for (int attempt = 0; attempt < kReconnectAttempts && fd < 0; ++attempt) {
            {
                std::unique_lock lock(mutex_);
                if (condition_.wait_for(lock, std::chrono::seconds(1),
                                        [this] { return stopping_; })) {
                    return;
                }
            }
            int attemptReason = 0;
            int candidate = openPeer(attemptReason);
            std::lock_guard lock(mutex_);
            if (stopping_) {
                if (candidate >= 0) ::close(candidate);
                return;
            }
            if (candidate < 0) {
                lastReason = attemptReason;
                continue;
            }
            fd = candidate;
            peer_ = fd;
            connected_ = true;
        }
        if (fd < 0) {
            piplet::callGuarded(kTag, statusCallback_, int{GaveUp}, lastReason);
            return;
        }
        piplet::callGuarded(kTag, statusCallback_, int{Reconnected}, 0);
    }
}
