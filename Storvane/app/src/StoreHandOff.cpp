#include "StorvaneApp/StoreHandOff.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "QANSocketClient/PeerCheck.h"
#include "QANSocketClient/frame_format.h"
#include "StoreLog.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "StoreHandOff";
constexpr int kMaxConnections = 16;

std::atomic<int>& openConnections() {
    static std::atomic<int> count{0};
    return count;
}

uint64_t fnv1a(const std::string& text) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

void setTimeouts(int fd, std::chrono::milliseconds timeout) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool readExactly(int fd, char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::recv(fd, buffer + done, size - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> readFrame(int fd) {
    unsigned char header[piplet::kFrameHeaderBytes];
    if (!readExactly(fd, reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
    const uint32_t length = piplet::decodeFrameLength(header);
    if (length == 0 || length > StoreHandOff::kMaxFrameBytes) return std::nullopt;
    std::string payload(length, '\0');
    if (!readExactly(fd, payload.data(), length)) return std::nullopt;
    return payload;
}

sockaddr_un addressOf(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    return address;
}

// A connected socket to the claimer of `path`, or -1 with errno set.
int connectTo(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const sockaddr_un address = addressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Removes a leftover socket of this user; anything else at the path stays.
void removeStaleSocket(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid()) {
        ::unlink(path.c_str());
    }
}

int listenAt(const fs::path& path, std::string& error) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    const sockaddr_un address = addressOf(path);
    const mode_t previous = ::umask(0077);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(previous);
    if (bound != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
        error = std::string("cannot listen at ") + path.string() + ": " +
                std::strerror(bound != 0 ? bindError : errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Holds the claim lock of one bundle for the scope.
class ClaimLock {
  public:
    explicit ClaimLock(const fs::path& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        for (int i = 0; i < 500; ++i) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                locked_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~ClaimLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool locked() const { return locked_; }

  private:
    int fd_ = -1;
    bool locked_ = false;
};

// The accepted end: closed when the last reply copy goes.
struct Connection {
    explicit Connection(int fd) : fd(fd) { ++openConnections(); }
    ~Connection() {
        ::close(fd);
        --openConnections();
    }
    int fd;
    std::atomic<bool> replied{false};
};

}  // namespace

fs::path StoreHandOff::socketPathFor(const fs::path& bundle) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(fnv1a(bundle.lexically_normal().string())));
    return qan::paths::tmp() / ("qanStore." + std::to_string(::geteuid()) + "." + hash + ".socket");
}

StoreHandOff::Message StoreHandOff::messageFor(const LaunchRequest& request) {
    Message message;
    std::size_t total = 0;
    for (const std::string& url : request.urls) {
        // What does not fit one frame is left out rather than losing the whole request.
        if (message.urls.size() == kMaxURLs || url.size() > kMaxURLBytes ||
            total + url.size() > kMaxFrameBytes / 2) {
            STORE_LOG_WARN(kTag, "URL left out of the hand-off (count or size): %zu bytes",
                           url.size());
            continue;
        }
        total += url.size();
        message.urls.push_back(url);
    }
    message.kind = message.urls.empty() ? Message::Reopen : Message::Open;
    return message;
}

std::optional<std::string> StoreHandOff::encode(const Message& message) {
    if (message.urls.size() > kMaxURLs) return std::nullopt;
    nlohmann::json object = {{"kind", message.kind == Message::Open ? "open" : "reopen"},
                             {"urls", nlohmann::json::array()}};
    for (const std::string& url : message.urls) {
        if (url.size() > kMaxURLBytes) return std::nullopt;
        object["urls"].push_back(url);
    }
    std::string text = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > kMaxFrameBytes) return std::nullopt;
    return text;
}

std::optional<StoreHandOff::Message> StoreHandOff::decode(const std::string& payload) {
    if (payload.empty() || payload.size() > kMaxFrameBytes) return std::nullopt;
    const nlohmann::json object = nlohmann::json::parse(payload, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    const auto kind = object.find("kind");
    const auto urls = object.find("urls");
    if (kind == object.end() || !kind->is_string() || urls == object.end() || !urls->is_array()) {
        return std::nullopt;
    }
    Message message;
    if (*kind == "open") {
        message.kind = Message::Open;
    } else if (*kind == "reopen") {
        message.kind = Message::Reopen;
    } else {
        return std::nullopt;
    }
    if (urls->size() > kMaxURLs) return std::nullopt;
    for (const nlohmann::json& url : *urls) {
        if (!url.is_string() || url.get<std::string>().size() > kMaxURLBytes) return std::nullopt;
        message.urls.push_back(url.get<std::string>());
    }
    if (message.kind == Message::Open && message.urls.empty()) return std::nullopt;
    return message;
}

StoreHandOff::Claim StoreHandOff::claimOrHandOff(const fs::path& bundle,
                                                 const LaunchRequest& request) {
    Claim claim;
    const fs::path path = socketPathFor(bundle);
    if (path.string().size() > qan::paths::kMaxSocketPathBytes) {
        claim.error = "the hand-off socket path is too long: " + path.string();
        return claim;
    }
    const std::optional<std::string> payload = encode(messageFor(request));
    fs::path lockPath = path;
    lockPath += ".lock";
    ClaimLock lock(lockPath);
    if (!lock.locked()) {
        claim.error = "cannot lock " + lockPath.string();
        return claim;
    }
    const int fd = connectTo(path);
    if (fd >= 0) {
        if (!piplet::peerRunsAsCurrentUser(fd)) {
            ::close(fd);
            claim.error = "the hand-off socket is held by another user: " + path.string();
            return claim;
        }
        // Another start of this bundle runs: it gets the request.
        setTimeouts(fd, kReplyTimeout);
        claim.handedOff = payload && writeAll(fd, piplet::encodeFrame(*payload));
        if (!claim.handedOff) claim.error = "the running store did not take the request";
        if (claim.handedOff) {
            if (const auto reply = readFrame(fd)) {
                const nlohmann::json answer = nlohmann::json::parse(*reply, nullptr, false);
                if (answer.is_object()) claim.handled = answer.value("handled", std::size_t{0});
            }
        }
        ::close(fd);
        return claim;
    }
    removeStaleSocket(path);
    std::string error;
    const int listening = listenAt(path, error);
    if (listening < 0) {
        claim.error = error;
        return claim;
    }
    claim.server = std::make_unique<Server>(listening, path);
    return claim;
}

StoreHandOff::Server::Server(int listeningFd, fs::path socketPath)
    : fd_(listeningFd), path_(std::move(socketPath)) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = pipeFds[0];
        wakeWrite_ = pipeFds[1];
    }
}

StoreHandOff::Server::~Server() {
    stop();
    if (wakeRead_ >= 0) ::close(wakeRead_);
    if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

void StoreHandOff::Server::start(Handler handler) {
    if (thread_.joinable() || fd_ < 0) return;
    handler_ = std::move(handler);
    thread_ = std::thread([this] { acceptLoop(); });
}

void StoreHandOff::Server::stop() {
    if (stopping_.exchange(true)) return;
    if (wakeWrite_ >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &byte, 1);
    }
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        // Only our own socket goes: another start may have claimed the path meanwhile.
        struct stat info {};
        if (::lstat(path_.c_str(), &info) == 0 && info.st_uid == ::geteuid()) {
            ::unlink(path_.c_str());
        }
    }
}

void StoreHandOff::Server::acceptLoop() {
    while (!stopping_.load()) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(fds, wakeRead_ >= 0 ? 2 : 1, 1000) <= 0) continue;
        if (fds[1].revents != 0) break;
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        if (!piplet::peerRunsAsCurrentUser(client) || openConnections() >= kMaxConnections) {
            STORE_LOG_WARN(kTag, "hand-off connection refused (peer or too many connections)");
            ::close(client);
            continue;
        }
        auto connection = std::make_shared<Connection>(client);
        setTimeouts(client, kIoTimeout);
        const std::optional<std::string> payload = readFrame(client);
        const std::optional<Message> message = payload ? decode(*payload) : std::nullopt;
        if (!message) {
            STORE_LOG_WARN(kTag, "hand-off frame refused (size or content)");
            continue;
        }
        handler_(*message, [connection](std::size_t handled) {
            if (connection->replied.exchange(true)) return;
            const std::string answer = nlohmann::json{{"handled", handled}}.dump();
            writeAll(connection->fd, piplet::encodeFrame(answer));
        });
    }
}
