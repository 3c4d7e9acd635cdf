#include "plain_relay.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <map>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "QANSocketClient/frame_format.h"
#include "framed_socket.h"

namespace routing_bench {

namespace {

class PlainClient final : public PeerClient {
  public:
    PlainClient(int fd, int index) : fd_(fd), role_("com.bench.client" + std::to_string(index)) {}
    ~PlainClient() override { ::close(fd_); }
    bool roundTrip() override {
        return writeFrame(fd_, requestBody(role_, std::to_string(++sent_))) &&
               readFrame(fd_, reply_);
    }

  private:
    int fd_;
    std::string role_;
    uint64_t sent_ = 0;
    std::string reply_;
};

// Whole frames cut from a socket's byte stream.
struct FrameReader {
    std::string buffer;
    template <class OnFrame>
    bool readFrom(int fd, OnFrame&& onFrame) {
        char chunk[8192];
        while (true) {
            const ssize_t n = ::read(fd, chunk, sizeof(chunk));
            if (n > 0) {
                buffer.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) break;
            return false;  // closed or failed
        }
        std::size_t used = 0;
        while (buffer.size() - used >= piplet::kFrameHeaderBytes) {
            const auto* header = reinterpret_cast<const unsigned char*>(buffer.data() + used);
            const std::size_t whole = piplet::kFrameHeaderBytes + piplet::decodeFrameLength(header);
            if (buffer.size() - used < whole) break;
            onFrame(std::string_view(buffer).substr(used, whole));
            used += whole;
        }
        buffer.erase(0, used);
        return true;
    }
};

// Writes all of `bytes` to a non-blocking socket, waiting for room when it is full.
bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 5000) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

void nonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// One epoll loop: accepts on `listenFd`; `onAccept` gives each accepted socket its partner (or
// -1 for none); every frame read from a socket goes to its partner, or back to itself.
void runLoop(int listenFd, int stopFd, const std::function<int(int)>& onAccept) {
    const int ep = ::epoll_create1(EPOLL_CLOEXEC);
    auto watch = [ep](int fd) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = fd;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e);
    };
    watch(listenFd);
    watch(stopFd);
    std::map<int, FrameReader> readers;
    std::map<int, int> partner;
    epoll_event events[64];
    while (true) {
        const int n = ::epoll_wait(ep, events, 64, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == stopFd) {
                for (auto& [open, reader] : readers) ::close(open);
                ::close(ep);
                return;
            }
            if (fd == listenFd) {
                const int accepted = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (accepted < 0) continue;
                nonBlocking(accepted);
                readers[accepted];
                watch(accepted);
                const int other = onAccept(accepted);
                partner[accepted] = other < 0 ? accepted : other;
                if (other >= 0) {
                    nonBlocking(other);
                    readers[other];
                    partner[other] = accepted;
                    watch(other);
                }
                continue;
            }
            const int to = partner[fd];
            if (!readers[fd].readFrom(fd, [to](std::string_view frame) { sendAll(to, frame); })) {
                ::epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
                ::close(fd);
                readers.erase(fd);
            }
        }
    }
}

}  // namespace

PlainRelay::PlainRelay(const std::filesystem::path& folder)
    : relayPath_((folder / "relay.sock").string()), echoPath_((folder / "echo.sock").string()) {
    const int echoListen = listenUnix(echoPath_);
    const int relayListen = listenUnix(relayPath_);
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (echoListen < 0 || relayListen < 0 || stopFd_ < 0) {
        error_ = "cannot listen in " + folder.string();
        return;
    }
    echo_ = std::thread([this, echoListen] {
        runLoop(echoListen, stopFd_, [](int) { return -1; });
        ::close(echoListen);
    });
    relay_ = std::thread([this, relayListen] {
        runLoop(relayListen, stopFd_, [this](int) { return connectUnix(echoPath_); });
        ::close(relayListen);
    });
}

PlainRelay::~PlainRelay() {
    if (stopFd_ >= 0) {
        const uint64_t one = 1;
        (void)!::write(stopFd_, &one, sizeof(one));
    }
    if (echo_.joinable()) echo_.join();
    if (relay_.joinable()) relay_.join();
    if (stopFd_ >= 0) ::close(stopFd_);
}

std::unique_ptr<PeerClient> PlainRelay::connect(int clientIndex) {
    if (!error_.empty()) return nullptr;
    const int fd = connectUnix(relayPath_);
    if (fd < 0) return nullptr;
    return std::make_unique<PlainClient>(fd, clientIndex);
}

}  // namespace routing_bench
