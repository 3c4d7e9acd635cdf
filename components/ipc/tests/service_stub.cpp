// A stand-in for the background service in tests: listens on the per-user IPC socket (under
// the TMPDIR it inherits) until SIGTERM, then removes the socket. It writes "listening" to
// standard output once the socket is there. With PIPLET_STUB_NO_SOCKET set it runs without
// a socket, like a service that lost it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "qan/paths/paths.h"

int main() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigprocmask(SIG_BLOCK, &stop, nullptr);

    std::string path;
    int fd = -1;
    if (std::getenv("PIPLET_STUB_NO_SOCKET") == nullptr) {
        auto socket = qan::paths::socketPath("qanMac." + std::to_string(getuid()) + ".socket");
        if (!socket) {
            std::fprintf(stderr, "%s\n", socket.error().c_str());
            return 2;
        }
        path = socket.path().string();
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ::unlink(path.c_str());
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd, 8) != 0) {
            std::perror(path.c_str());
            return 1;
        }
        std::printf("listening\n");
        std::fflush(stdout);
    }
    int sig = 0;
    sigwait(&stop, &sig);
    if (!path.empty()) ::unlink(path.c_str());
    return 0;
}
