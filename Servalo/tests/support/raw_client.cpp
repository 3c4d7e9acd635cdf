#include "raw_client.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "QANSocketClient/fd_io.h"
#include "QANSocketClient/frame_format.h"

namespace servalo::testing {

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

RawClient::RawClient(const std::string& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof(address.sun_path)) return;
    socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RawClient::~RawClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawClient::sendBytes(const std::string& bytes) {
    return fd_ >= 0 && piplet::writeAll(fd_, bytes, kDefaultBoundMs);
}

bool RawClient::sendRaw(uint32_t announcedLength, const std::string& body) {
    return sendBytes(piplet::encodeFrameHeader(announcedLength) + body);
}

bool RawClient::sendFrame(const std::string& body) { return sendBytes(piplet::encodeFrame(body)); }

bool RawClient::regist(const std::string& role, const nlohmann::json& extra) {
    nlohmann::json record = {
        {"type", "event"}, {"action", "regist"}, {"from", role}, {"to", ""}, {"pid", ::getpid()}};
    for (const auto& [key, value] : extra.items()) record[key] = value;
    return send(record);
}

std::optional<std::string> RawClient::readFrame(int boundMs) {
    if (fd_ < 0) return std::nullopt;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
        if (pending_.size() >= piplet::kFrameHeaderBytes) {
            const std::size_t length =
                piplet::decodeFrameLength(reinterpret_cast<const unsigned char*>(pending_.data()));
            if (pending_.size() >= piplet::kFrameHeaderBytes + length) {
                std::string body = pending_.substr(piplet::kFrameHeaderBytes, length);
                pending_.erase(0, piplet::kFrameHeaderBytes + length);
                return body;
            }
        }
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char chunk[65536];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        pending_.append(chunk, static_cast<std::size_t>(got));
    }
}

std::optional<nlohmann::json> RawClient::read(int boundMs) {
    const std::optional<std::string> body = readFrame(boundMs);
    if (!body) return std::nullopt;
    nlohmann::json record = nlohmann::json::parse(*body, nullptr, false);
    if (record.is_discarded()) return std::nullopt;
    return record;
}

std::optional<nlohmann::json> RawClient::readAction(const std::string& action) {
    std::optional<nlohmann::json> record;
    while ((record = read()) && record->value("action", "") != action) {
    }
    return record;
}

void RawClient::stopReading() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RD);
}

bool RawClient::closedByPeer(int boundMs) {
    if (fd_ < 0) return true;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char chunk[65536];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got == 0) return true;
        if (got < 0 && errno != EINTR) return true;
    }
}

}  // namespace servalo::testing
