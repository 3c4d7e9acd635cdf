#include "fake_service.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "QANSocketClient/frame_format.h"

namespace qan_engine::testing {

namespace {
constexpr auto kWaitBound = std::chrono::seconds(30);
}

FakeService::FakeService(std::filesystem::path socketPath) : socketPath_(std::move(socketPath)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath_.native().size() >= sizeof(address.sun_path)) {
        error_ = "socket path too long";
        return;
    }
    socketPath_.native().copy(address.sun_path, sizeof(address.sun_path) - 1);
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0 || ::pipe2(wakeFds_, O_CLOEXEC) != 0 ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listenFd_, 8) != 0) {
        error_ = std::string("listen failed: ") + std::strerror(errno);
        return;
    }
    ::chmod(socketPath_.c_str(), 0600);
    thread_ = std::thread([this] { run(); });
}

FakeService::~FakeService() {
    if (thread_.joinable()) {
        char stop = 1;
        (void)!::write(wakeFds_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : {listenFd_, wakeFds_[0], wakeFds_[1], peerFd_})
        if (fd >= 0) ::close(fd);
    std::error_code ignored;
    std::filesystem::remove(socketPath_, ignored);
}

void FakeService::run() {
    while (true) {
        int peer;
        {
            std::lock_guard lock(mutex_);
            peer = peerClosed_ ? -1 : peerFd_;
        }
        pollfd fds[3] = {{wakeFds_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}, {peer, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) return;
        if (fds[1].revents & POLLIN) {
            const int accepted = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted >= 0) {
                std::lock_guard lock(mutex_);
                if (peerFd_ >= 0) ::close(peerFd_);
                peerFd_ = accepted;
                peerClosed_ = false;
                buffer_.clear();
                continue;
            }
        }
        if (fds[2].revents) readFrom(peer);
    }
}

void FakeService::readFrom(int fd) {
    char chunk[8192];
    const ssize_t n = ::read(fd, chunk, sizeof(chunk));
    std::lock_guard lock(mutex_);
    if (n <= 0) {
        peerClosed_ = true;
        changed_.notify_all();
        return;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    while (buffer_.size() >= piplet::kFrameHeaderBytes) {
        const uint32_t length =
            piplet::decodeFrameLength(reinterpret_cast<const unsigned char*>(buffer_.data()));
        if (buffer_.size() < piplet::kFrameHeaderBytes + length) break;
        const std::string_view body =
            std::string_view(buffer_).substr(piplet::kFrameHeaderBytes, length);
        auto record = QANSocketMsgData::from_json(body);
        if (record) {
            // Clients never read `pid`, so the record's reader leaves it out.
            record->pid = SafeGetInt(nlohmann::json::parse(body, nullptr, false), "pid", -1);
        }
        buffer_.erase(0, piplet::kFrameHeaderBytes + length);
        if (record) {
            received_.push_back(std::move(*record));
            taken_.push_back(false);
        }
    }
    changed_.notify_all();
}

std::optional<QANSocketMsgData> FakeService::waitFor(const Match& match) {
    std::unique_lock lock(mutex_);
    std::optional<QANSocketMsgData> found;
    changed_.wait_for(lock, kWaitBound, [&] {
        for (std::size_t i = 0; i < received_.size(); ++i) {
            if (taken_[i] || !match(received_[i])) continue;
            taken_[i] = true;
            found = received_[i];
            return true;
        }
        return false;
    });
    return found;
}

bool FakeService::waitForPeerClosed() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWaitBound, [this] { return peerClosed_; });
}

std::vector<QANSocketMsgData> FakeService::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

bool FakeService::send(const QANSocketMsgData& message) {
    const std::optional<std::string> text = message.to_json();
    if (!text) return false;
    const std::string frame = piplet::encodeFrame(*text);
    std::lock_guard lock(mutex_);
    if (peerFd_ < 0 || peerClosed_) return false;
    std::size_t done = 0;
    while (done < frame.size()) {
        const ssize_t n = ::send(peerFd_, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace qan_engine::testing
