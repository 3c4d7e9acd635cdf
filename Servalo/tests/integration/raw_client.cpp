#include "raw_client.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "QANSocketClient/frame_format.h"

namespace servalo::testing {

namespace {
constexpr int kWaitBoundMs = 30000;
}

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

bool RawClient::send(const nlohmann::json& record) {
    const std::string body = record.dump();
    return sendRaw(static_cast<uint32_t>(body.size()), body);
}

bool RawClient::registerAs(const std::string& role) {
    return send(
        {{"type", "event"}, {"action", "regist"}, {"from", role}, {"to", ""}, {"pid", ::getpid()}});
}

bool RawClient::sendRaw(uint32_t announcedLength, const std::string& body) {
    const std::string frame = piplet::encodeFrameHeader(announcedLength) + body;
    std::size_t done = 0;
    while (fd_ >= 0 && done < frame.size()) {
        const ssize_t n = ::send(fd_, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return fd_ >= 0;
}

bool RawClient::readExactly(char* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, kWaitBoundMs) <= 0) return false;
        const ssize_t n = ::read(fd_, into + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<nlohmann::json> RawClient::receive() {
    if (fd_ < 0) return std::nullopt;
    unsigned char header[piplet::kFrameHeaderBytes];
    if (!readExactly(reinterpret_cast<char*>(header), sizeof(header))) return std::nullopt;
    std::string body(piplet::decodeFrameLength(header), '\0');
    if (!readExactly(body.data(), body.size())) return std::nullopt;
    nlohmann::json record = nlohmann::json::parse(body, nullptr, false);
    if (record.is_discarded()) return std::nullopt;
    return record;
}

std::optional<nlohmann::json> RawClient::receiveAction(const std::string& action) {
    std::optional<nlohmann::json> record;
    while ((record = receive()) && record->value("action", "") != action) {
    }
    return record;
}

bool RawClient::waitClosed() {
    char chunk[4096];
    while (fd_ >= 0) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, kWaitBoundMs) <= 0) return false;
        const ssize_t n = ::read(fd_, chunk, sizeof(chunk));
        if (n == 0) return true;
        if (n < 0 && errno != EINTR) return true;
    }
    return false;
}

}  // namespace servalo::testing
