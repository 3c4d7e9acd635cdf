#include "raw_client.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "QANSocketClient/fd_io.h"
#include "QANSocketClient/frame_format.h"

namespace servalo::testing {

namespace {
int remainingMs(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}
}  // namespace

RawClient::RawClient(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        fd_ = fd;
    } else if (fd >= 0) {
        ::close(fd);
    }
}

RawClient::~RawClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawClient::sendBytes(const std::string& bytes) {
    return fd_ >= 0 && piplet::writeAll(fd_, bytes, 10000);
}

bool RawClient::sendFrame(const std::string& body) { return sendBytes(piplet::encodeFrame(body)); }

bool RawClient::regist(const std::string& role, const nlohmann::json& extra) {
    nlohmann::json m = {
        {"type", "event"}, {"action", "regist"}, {"from", role}, {"to", ""}, {"pid", ::getpid()}};
    for (auto& [k, v] : extra.items()) m[k] = v;
    return send(m);
}

std::optional<std::string> RawClient::readFrame(int boundMs) {
    if (fd_ < 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
        if (pending_.size() >= 4) {
            uint32_t n =
                piplet::decodeFrameLength(reinterpret_cast<const unsigned char*>(pending_.data()));
            if (pending_.size() >= 4 + static_cast<std::size_t>(n)) {
                std::string body = pending_.substr(4, n);
                pending_.erase(0, 4 + static_cast<std::size_t>(n));
                return body;
            }
        }
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, remainingMs(deadline)) <= 0) return std::nullopt;
        char chunk[65536];
        ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0) return std::nullopt;
        pending_.append(chunk, static_cast<std::size_t>(got));
    }
}

std::optional<nlohmann::json> RawClient::read(int boundMs) {
    auto body = readFrame(boundMs);
    if (!body) return std::nullopt;
    return nlohmann::json::parse(*body, nullptr, false);
}

bool RawClient::closedByPeer(int boundMs) {
    if (fd_ < 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, remainingMs(deadline)) <= 0) return false;
        char chunk[65536];
        ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got == 0) return true;
        if (got < 0) return errno == ECONNRESET;
    }
}

}  // namespace servalo::testing
