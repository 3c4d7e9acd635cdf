#include "Servalo/ProcessExitWatcher.h"

#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Servalo/ServaloLog.h"

namespace servalo {

namespace {
int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}
}  // namespace

ProcessExitWatcher::~ProcessExitWatcher() {
    loop_.sync([this] {
        for (auto& [pid, fd] : pidfds_) {
            loop_.closeWatched(fd);
        }
        pidfds_.clear();
    });
}

void ProcessExitWatcher::watch(pid_t pid, ExitCallback callback) {
    if (pid <= 0 || !callback) return;
    loop_.runOrPost(
        [this, pid, cb = std::move(callback)]() mutable { watchOnLoop(pid, std::move(cb)); });
}

bool ProcessExitWatcher::isWatching(pid_t pid) const {
    bool watching = false;
    loop_.sync([&] { watching = pidfds_.count(pid) != 0; });
    return watching;
}

void ProcessExitWatcher::watchOnLoop(pid_t pid, ExitCallback callback) {
    if (pidfds_.count(pid) != 0) return;
    int fd = openPidfd(pid);
    if (fd < 0) {
        int e = errno;
        SERVALO_LOG(LogLevel::Info, "pidfd_open(%d) failed errno=%d(%s); taken as ended",
                    static_cast<int>(pid), e, strerror(e));
        callback(pid);
        return;
    }
    auto shared = std::make_shared<ExitCallback>(std::move(callback));
    bool ok = loop_.watch(fd, EPOLLIN, [this, pid, fd, shared](uint32_t) {
        loop_.closeWatched(fd);
        pidfds_.erase(pid);
        (*shared)(pid);
    });
    if (!ok) {
        ::close(fd);
        (*shared)(pid);
        return;
    }
    pidfds_[pid] = fd;
}

}  // namespace servalo
