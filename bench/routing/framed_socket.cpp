#include "framed_socket.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "QANSocketClient/frame_format.h"

namespace routing_bench {

namespace {

bool fill(sockaddr_un& address, const std::string& path) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return false;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    return true;
}

// Waits in poll(2) as the IPC library's clients and sd-bus do: a reader asleep in read(2) is
// also woken, in vain, each time the peer reads what this side sent, which costs the peer
// (the service, the relay) a wake-up per message that none of the real clients cause.
bool readExactly(int fd, char* data, std::size_t size) {
    while (size > 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int connectUnix(const std::string& path) {
    sockaddr_un address;
    if (!fill(address, path)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

int listenUnix(const std::string& path) {
    sockaddr_un address;
    if (!fill(address, path)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::listen(fd, 64) == 0)
        return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

bool writeFrame(int fd, const std::string& payload) {
    const std::string frame = piplet::encodeFrame(payload);
    const char* data = frame.data();
    std::size_t size = frame.size();
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readFrame(int fd, std::string& payload) {
    unsigned char header[piplet::kFrameHeaderBytes];
    if (!readExactly(fd, reinterpret_cast<char*>(header), sizeof(header))) return false;
    payload.resize(piplet::decodeFrameLength(header));
    return readExactly(fd, payload.data(), payload.size());
}

}  // namespace routing_bench
