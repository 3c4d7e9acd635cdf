#include "Servalo/ServerSocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "QANSocketClient/PeerCheck.h"
#include "Servalo/ServaloLog.h"

namespace servalo {

namespace {

bool fillAddress(const std::string& path, sockaddr_un& addr, socklen_t& length) {
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

// True when a live server answers at the path.
bool somebodyAnswers(const sockaddr_un& addr, socklen_t length) {
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        int e = errno;
        SERVALO_LOG(LogLevel::Error, "[UDS] socket(test) failed errno=%d(%s)", e, strerror(e));
        return false;
    }
    bool answered = ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), length) == 0;
    ::close(probe);
    return answered;
}

ServerSocket fail(int fd) {
    if (fd >= 0) ::close(fd);
    return {};
}

}  // namespace

ServerSocket openServerSocket(const std::string& path) {
    sockaddr_un addr{};
    socklen_t length = 0;
    if (!fillAddress(path, addr, length)) {
        SERVALO_LOG(LogLevel::Error, "[UDS] socket path too long or empty: %s", path.c_str());
        return {};
    }

    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        int reason = 0;
        if (!piplet::socketFileOwnedByCurrentUser(path, &reason)) {
            SERVALO_LOG(LogLevel::Error,
                        "[UDS] %s is not a socket of this user (errno=%d(%s)); left in place",
                        path.c_str(), reason, strerror(reason));
            return {};
        }
        if (somebodyAnswers(addr, length)) {
            SERVALO_LOG(LogLevel::Info, "[UDS] Service already running (connect ok), exit.");
            return {ServerSocketOutcome::AlreadyRunning, -1};
        }
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            int e = errno;
            SERVALO_LOG(LogLevel::Error, "[UDS] unlink failed path=%s errno=%d(%s)", path.c_str(),
                        e, strerror(e));
        }
    }

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        int e = errno;
        SERVALO_LOG(LogLevel::Error, "[UDS] socket creation failed errno=%d(%s)", e, strerror(e));
        return {};
    }
    // The socket file is born 0600: no moment in which another user could connect.
    mode_t old = ::umask(0177);
    int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), length);
    int bindErrno = errno;
    ::umask(old);
    if (bound != 0) {
        SERVALO_LOG(LogLevel::Error, "[UDS] bind failed path=%s addrLen=%u errno=%d(%s)",
                    path.c_str(), static_cast<unsigned>(length), bindErrno, strerror(bindErrno));
        return fail(fd);
    }
    ::chmod(path.c_str(), 0600);
    if (::listen(fd, kListenBacklog) != 0) {
        int e = errno;
        SERVALO_LOG(LogLevel::Error, "[UDS] listen failed errno=%d(%s)", e, strerror(e));
        return fail(fd);
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) {
        int e = errno;
        SERVALO_LOG(LogLevel::Error, "[UDS] fcntl(F_GETFL) failed errno=%d(%s)", e, strerror(e));
        flags = 0;
    }
    if (::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        int e = errno;
        SERVALO_LOG(LogLevel::Error, "[UDS] fcntl(F_SETFL, flags|O_NONBLOCK) failed errno=%d(%s)",
                    e, strerror(e));
        return fail(fd);
    }
    SERVALO_LOG(LogLevel::Info, "[UDS] Server listening on %s", path.c_str());
    return {ServerSocketOutcome::Listening, fd};
}

PeerCredentials peerCredentials(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return {};
    return {true, cred.pid, cred.uid};
}

}  // namespace servalo
