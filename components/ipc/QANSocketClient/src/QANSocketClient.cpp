#include "QANSocketClient/QANSocketClient.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

#include "QANSocketClient/QANSessionSocket.h"
#include "QANSocketClient/fd_io.h"
#include "QANSocketClient/frame_format.h"
#include "guarded_call.h"
#include "ipc_log.h"

namespace {

constexpr const char* kTag = "QANServerSocketClient";
constexpr std::size_t kMaxPathBytes = 103;
// A frame that cannot be written within this time ends the connection.
constexpr int kWriteTimeoutMs = 3000;
// The payload must be complete before more than this many whole seconds have passed.
constexpr int64_t kPayloadWholeSeconds = 5;
constexpr int kPayloadPollMs = 100;

using piplet::kLogError;
using piplet::kLogInfo;
using piplet::kLogWarn;

void joinTaken(std::mutex& mutex, std::thread& handle) {
    std::thread taken;
    {
        std::lock_guard lock(mutex);
        taken = std::move(handle);
    }
    if (taken.joinable() && taken.get_id() != std::this_thread::get_id()) taken.join();
    if (taken.joinable()) taken.detach();  // only a thread ending itself gets here
}

void fill(IPCError* error, int code, std::string message) {
    if (error) *error = IPCError{code, std::move(message)};
}

}  // namespace

QANSocketClient::QANSocketClient(std::string path) : path_(std::move(path)) {}

QANSocketClient::~QANSocketClient() {
    disconnect();
    session_.reset();
}

bool QANSocketClient::connectToServer(IPCError* error) {
    if (session_) {
        int reason = 0;
        bool ok = session_->connect(reason);
        if (!ok) fill(error, reason, "session connection failed");
        return ok;
    }
    return connectPlain(error);
}

bool QANSocketClient::connectPlain(IPCError* error) {
    if (connected_) return true;
    if (released_) {
        fill(error, ECANCELED, "客户端已释放");
        return false;
    }
    if (path_.empty() || path_.size() > kMaxPathBytes) {
        // A cut path would name another socket.
        PIPLET_LOG(kLogError, kTag, "连接服务器失败: %s", std::strerror(ENAMETOOLONG));
        fill(error, ENAMETOOLONG, std::string("连接服务器失败: ") + std::strerror(ENAMETOOLONG));
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        int err = errno;
        PIPLET_LOG(kLogError, kTag, "创建socket失败: %s", std::strerror(err));
        fill(error, err, std::string("创建socket失败: ") + std::strerror(err));
        return false;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
    int err = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        err = errno;
    } else if (!piplet::socketFileOwnedByCurrentUser(path_, &err) ||
               !piplet::peerRunsAsCurrentUser(fd)) {
        // Nothing is sent to a server that runs as another user.
        err = err != 0 ? err : EPERM;
    }
    if (err != 0) {
        PIPLET_LOG(kLogError, kTag, "连接服务器失败: %s", std::strerror(err));
        fill(error, err, std::string("连接服务器失败: ") + std::strerror(err));
        ::close(fd);
        return false;
    }
    timeval sendTimeout{kWriteTimeoutMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);

    std::thread oldReceive;
    std::thread oldSend;
    {
        std::lock_guard lock(lifecycleMutex_);
        if (released_) {
            ::close(fd);
            fill(error, ECANCELED, "客户端已释放");
            return false;
        }
        oldReceive = std::move(receiveThread_);
        oldSend = std::move(sendThread_);
    }
    {
        std::lock_guard lock(queueMutex_);
        sending_ = false;
    }
    queueCondition_.notify_all();
    if (oldReceive.joinable()) oldReceive.join();
    if (oldSend.joinable()) oldSend.join();

    std::lock_guard lock(lifecycleMutex_);
    if (released_) {
        ::close(fd);
        fill(error, ECANCELED, "客户端已释放");
        return false;
    }
    int previous = fd_.exchange(fd);
    if (previous >= 0) ::close(previous);
    connected_ = true;
    PIPLET_LOG(kLogInfo, kTag, "成功连接到服务器: %s", path_.c_str());
    running_ = true;
    // A reconnect thread that got here is done; a fault of the new connection starts another.
    reconnecting_ = false;
    receiveThread_ = std::thread(&QANSocketClient::receiveThreadFunc, this);
    sending_ = true;
    sendThread_ = std::thread(&QANSocketClient::sendThreadFunc, this);
    return true;
}

void QANSocketClient::recordError(int code, const std::string& message) {
    std::lock_guard lock(errorMutex_);
    lastError_ = IPCError{code, message};
}

IPCError QANSocketClient::takeLastError() {
    std::lock_guard lock(errorMutex_);
    return std::exchange(lastError_, IPCError{});
}

bool QANSocketClient::readPayload(uint32_t length, std::string* payload) {
    payload->assign(length, '\0');
    const auto start = std::chrono::steady_clock::now();
    const int fd = fd_;
    std::size_t got = 0;
    while (got < length) {
        if (!running_) break;
        auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::steady_clock::now() - start);
        if (elapsed.count() > kPayloadWholeSeconds) {
            PIPLET_LOG(kLogError, kTag, "读取消息超时 (5s)，已读取: %zu/%u", got, length);
            recordError(kIPCErrorPayloadTimeout, "读取消息超时(5s)");
            break;
        }
        // The payload usually follows its header at once: read first, wait only when empty.
        ssize_t n = ::recv(fd, payload->data() + got, length - got, MSG_DONTWAIT);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            PIPLET_LOG(kLogError, kTag, "读取消息内容时连接关闭");
            recordError(0, "读取消息内容时连接关闭");
            break;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            int err = errno;
            PIPLET_LOG(kLogError, kTag, "读取消息内容失败: %s", std::strerror(err));
            recordError(err, std::string("读取消息内容失败: ") + std::strerror(err));
            break;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kPayloadPollMs) < 0 && errno != EINTR) {
            int err = errno;
            PIPLET_LOG(kLogError, kTag, "poll error: %s", std::strerror(err));
            recordError(err, std::string("poll error: ") + std::strerror(err));
            break;
        }
    }
    if (got == length) return true;
    PIPLET_LOG(kLogError, kTag, "消息读取不完整，期望 %u 字节，实际读取 %zu 字节", length, got);
    std::lock_guard lock(errorMutex_);
    if (lastError_.code == 0 && lastError_.message.empty()) {
        lastError_ = IPCError{kIPCErrorIncompletePayload, "消息读取不完整"};
    }
    return false;
}

void QANSocketClient::receiveThreadFunc() {
    const int fd = fd_;
    while (running_) {
        unsigned char header[piplet::kFrameHeaderBytes];
        // A length that arrives in pieces is completed, not taken as a fault.
        if (!piplet::readAll(fd, header, sizeof header)) {
            int err = errno;
            if (err == 0) {
                PIPLET_LOG(kLogWarn, kTag, "服务器关闭了连接，将尝试重新连接...");
                recordError(0, "服务器关闭了连接");
            } else {
                PIPLET_LOG(kLogError, kTag, "读取消息长度错误 (%s)，将尝试重新连接...",
                           std::strerror(err));
                recordError(err, std::string("读取消息长度错误: ") + std::strerror(err));
            }
            break;
        }
        uint32_t length = piplet::decodeFrameLength(header);
        if (length == 0) continue;
        if (length > piplet::kMaxPlainPayloadBytes) {
            PIPLET_LOG(kLogError, kTag, "消息过大: %u 字节，超过限制(8MB)", length);
            recordError(kIPCErrorFrameTooLarge, "消息过大，超过8MB限制");
            break;
        }
        std::string payload;
        if (!readPayload(length, &payload)) break;
        std::lock_guard lock(callbackMutex_);
        piplet::callGuarded(kTag, messageCallback_, payload);
    }
    running_ = false;
    connected_ = false;
    std::thread previous;
    {
        std::lock_guard lock(lifecycleMutex_);
        if (reconnecting_ || released_) return;
        reconnecting_ = true;
        previous = std::move(reconnectThread_);
    }
    if (previous.joinable()) previous.join();
    std::lock_guard lock(lifecycleMutex_);
    if (!released_) reconnectThread_ = std::thread(&QANSocketClient::reconnectThreadFunc, this);
}

void QANSocketClient::stopSendThread() {
    {
        std::lock_guard lock(queueMutex_);
        sending_ = false;
    }
    queueCondition_.notify_all();
    joinTaken(lifecycleMutex_, sendThread_);
}

void QANSocketClient::clearQueue() {
    std::deque<std::string> dropped;
    {
        std::lock_guard lock(queueMutex_);
        dropped.swap(queue_);
    }
    PIPLET_LOG(kLogInfo, kTag, "清空发送队列，丢弃 %zu 条消息", dropped.size());
}

QANSocketClient::MessageCallback QANSocketClient::copyMessageCallback() {
    std::lock_guard lock(callbackMutex_);
    return messageCallback_;
}

void QANSocketClient::deliverControlWord(const char* word) {
    if (released_) return;
    piplet::callGuarded(kTag, copyMessageCallback(), std::string(word));
}

void QANSocketClient::deliverControlWordInBackground(const char* word) {
    joinTaken(lifecycleMutex_, backgroundThread_);
    std::lock_guard lock(lifecycleMutex_);
    if (released_) return;
    backgroundThread_ = std::thread([this, word] { deliverControlWord(word); });
}

void QANSocketClient::reconnectThreadFunc() {
    PIPLET_LOG(kLogInfo, kTag, "启动重连线程");
    if (released_) {
        PIPLET_LOG(kLogInfo, kTag, "客户端已释放，取消重连");
        reconnecting_ = false;
        return;
    }
    joinTaken(lifecycleMutex_, receiveThread_);
    stopSendThread();
    clearQueue();
    int stale = fd_.exchange(-1);
    if (stale >= 0) ::close(stale);

    IPCError fault = takeLastError();
    reportMonitorEvent(MonitorEvent::ReconnectStart, fault.code, fault.message);

    while (!connected_ && !released_) {
        {
            std::unique_lock lock(reconnectMutex_);
            reconnectCondition_.wait_for(lock, std::chrono::seconds(1));
        }
        if (released_ || connected_) {
            PIPLET_LOG(kLogInfo, kTag, "重连线程被唤醒或客户端已释放，退出重连");
            break;
        }
        PIPLET_LOG(kLogInfo, kTag, "尝试重新连接服务器，第 %d 次尝试",
                   reconnectAttempts_.load() + 1);
        IPCError error;
        if (connectPlain(&error)) {
            reconnectAttempts_ = 0;
            PIPLET_LOG(kLogInfo, kTag, "重新连接服务器成功");
            reportMonitorEvent(MonitorEvent::ReconnectSuccess, 0, "");
            deliverControlWordInBackground(kRegisterToServer);
            PIPLET_LOG(kLogInfo, kTag, "重连线程结束");
            return;  // connectPlain already cleared reconnecting
        }
        if (++reconnectAttempts_ >= maxReconnectAttempts) {
            PIPLET_LOG(kLogWarn, kTag, "达到最大重连次数 %d，尝试重启服务", maxReconnectAttempts);
            reportMonitorEvent(MonitorEvent::ReconnectFailed, error.code, error.message);
            deliverControlWord(kRestartService);
        }
    }
    {
        std::lock_guard lock(lifecycleMutex_);
        if (!connected_) reconnecting_ = false;
    }
    PIPLET_LOG(kLogInfo, kTag, "重连线程结束");
}

void QANSocketClient::sendThreadFunc() {
    for (;;) {
        std::string payload;
        std::size_t left = 0;
        {
            std::unique_lock lock(queueMutex_);
            // A frame written by a caller is finished before the next one starts.
            queueCondition_.wait(lock,
                                 [this] { return !writerBusy_ && (!queue_.empty() || !sending_); });
            if (queue_.empty()) return;  // sending was cleared
            payload = std::move(queue_.front());
            queue_.pop_front();
            left = queue_.size();
            writerBusy_ = true;
        }
        PIPLET_LOG(kLogInfo, kTag, "从发送队列取出一条消息，剩余消息数: %zu", left);
        const int fd = fd_;
        const bool written = fd >= 0 && writeFrame(fd, piplet::encodeFrame(payload), 0);
        {
            std::lock_guard lock(queueMutex_);
            writerBusy_ = false;
        }
        if (written) PIPLET_LOG(kLogInfo, kTag, "成功发送消息，长度: %zu 字节", payload.size());
    }
}

bool QANSocketClient::writeFrame(int fd, const std::string& frame, std::size_t done) {
    // Header and payload go out together or the connection is given up: a half-written
    // frame would desynchronise every later frame on the stream.
    const std::string_view rest = std::string_view(frame).substr(done);
    if (piplet::writeAll(fd, rest, kWriteTimeoutMs)) return true;
    int err = errno;
    PIPLET_LOG(kLogError, kTag, "写入消息内容失败: %s", std::strerror(err));
    PIPLET_LOG(kLogError, kTag, "发送错误: %s - %s", "Failed to write message content",
               std::strerror(err));
    ::shutdown(fd, SHUT_RDWR);
    return false;
}

bool QANSocketClient::writeFromCaller(const std::string& payload) {
    const std::string frame = piplet::encodeFrame(payload);
    const int fd = fd_;
    ssize_t sent = -1;
    int err = EBADF;
    if (fd >= 0) {
        do {
            sent = ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (sent < 0 && errno == EINTR);
        err = sent < 0 ? errno : 0;
    }
    bool ok = true;
    bool handedOver = false;
    if (sent > 0) {
        ok = static_cast<std::size_t>(sent) == frame.size() ||
             writeFrame(fd, frame, static_cast<std::size_t>(sent));
    } else if (fd < 0 || err == EAGAIN || err == EWOULDBLOCK) {
        // Nothing went out: the send thread waits for room, the caller does not.
        handedOver = true;
    } else {
        errno = err;
        ok = writeFrame(fd, frame, 0);
    }
    bool sendThreadHasWork = false;
    {
        std::lock_guard lock(queueMutex_);
        // Frames queued meanwhile were sent after this one was begun, so they follow it.
        if (handedOver) queue_.push_front(payload);
        writerBusy_ = false;
        sendThreadHasWork = !queue_.empty() || !sending_;
    }
    // Only a send thread with frames to write (or told to stop) waits for this write to end;
    // waking it after every message would cost a thread wake-up per message for nothing.
    if (sendThreadHasWork) queueCondition_.notify_all();
    if (handedOver) {
        PIPLET_LOG(kLogInfo, kTag, "消息已加入发送队列，当前队列长度: %zu", std::size_t{1});
        return connected_;
    }
    if (ok) PIPLET_LOG(kLogInfo, kTag, "成功发送消息，长度: %zu 字节", payload.size());
    return ok;
}

bool QANSocketClient::sendMessage(const std::string& payload) {
    if (session_) return session_->send(payload);
    if (released_) return false;
    std::size_t size = 0;
    {
        std::lock_guard lock(queueMutex_);
        // With nothing ahead of it the frame is written here, saving a hand-off per message.
        if (connected_ && sending_ && queue_.empty() && !writerBusy_) {
            writerBusy_ = true;
        } else {
            queue_.push_back(payload);
            size = queue_.size();
        }
    }
    if (size == 0) return writeFromCaller(payload);
    PIPLET_LOG(kLogInfo, kTag, "消息已加入发送队列，当前队列长度: %zu", size);
    if (connected_) {
        queueCondition_.notify_one();
        return true;
    }
    PIPLET_LOG(kLogWarn, kTag, "发送消息失败: 未连接到服务器");
    return false;
}

void QANSocketClient::setMessageCallback(MessageCallback callback) {
    std::lock_guard lock(callbackMutex_);
    messageCallback_ = std::move(callback);
}

void QANSocketClient::setMonitorCallback(MonitorCallback callback) {
    std::lock_guard lock(callbackMutex_);
    monitorCallback_ = std::move(callback);
}

void QANSocketClient::reportMonitorEvent(MonitorEvent event, int code, const std::string& message) {
    std::lock_guard lock(callbackMutex_);
    piplet::callGuarded(kTag, monitorCallback_, event, code, message);
}

bool QANSocketClient::isConnected() const {
    return session_ ? session_->isConnected() : connected_.load();
}

void QANSocketClient::clear() {
    if (session_) {
        session_->clear();
        return;
    }
    clearQueue();
}

void QANSocketClient::disconnect() {
    if (session_) {
        session_->disconnect();
        return;
    }
    {
        std::lock_guard lock(lifecycleMutex_);
        if (released_) return;
        released_ = true;
    }
    PIPLET_LOG(kLogInfo, kTag, "断开与服务器的连接");
    // Twice: a reconnect thread may have opened a new connection before it saw `released`.
    for (int round = 0; round < 2; ++round) {
        running_ = false;
        int fd = fd_;
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
        {
            std::lock_guard lock(queueMutex_);
            sending_ = false;
        }
        queueCondition_.notify_all();
        reconnectCondition_.notify_all();
        joinTaken(lifecycleMutex_, receiveThread_);
        joinTaken(lifecycleMutex_, reconnectThread_);
        joinTaken(lifecycleMutex_, sendThread_);
    }
    joinTaken(lifecycleMutex_, backgroundThread_);
    int fd = fd_.exchange(-1);
    if (fd >= 0) ::close(fd);
    connected_ = false;
    PIPLET_LOG(kLogInfo, kTag, "已完全断开连接");
}

void QANSocketClient::useSessionBoundDelivery(PeerCheck peerCheck) {
    std::lock_guard lock(lifecycleMutex_);
    if (connected_ || receiveThread_.joinable() || session_) return;
    session_ = std::make_unique<QANSessionSocket>(
        path_, std::move(peerCheck),
        [this](const std::string& payload) {
            piplet::callGuarded(kTag, copyMessageCallback(), payload);
        },
        [this](int state, int code) {
            static constexpr MonitorEvent kEvents[] = {MonitorEvent::ReconnectStart,
                                                       MonitorEvent::ReconnectSuccess,
                                                       MonitorEvent::ReconnectFailed};
            if (state < 0 || state > 2) return;
            reportMonitorEvent(kEvents[state], code, "");
            if (state == QANSessionSocket::Reconnected) {
                piplet::callGuarded(kTag, copyMessageCallback(), std::string(kRegisterToServer));
            }
        });
}
