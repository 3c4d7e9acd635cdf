#include "CrashWatcher.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace crell_internal {
namespace {

// Written before gWatcherPid is published and never changed afterwards.
int gWakeRead = -1;
int gWakeWrite = -1;
int gDoneRead = -1;
int gDoneWrite = -1;
CrashAnnouncement gAnnounce = nullptr;
std::atomic<pid_t> gWatcherPid{0};
std::atomic<pid_t> gWatcherTid{0};

long long monotonicMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void watch() {
    gWatcherTid = ::gettid();
    for (;;) {
        int signalNumber = 0;
        const ssize_t n = ::read(gWakeRead, &signalNumber, sizeof signalNumber);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n != static_cast<ssize_t>(sizeof signalNumber)) {
            return;
        }
        gAnnounce(signalNumber);
        const char done = 1;
        while (::write(gDoneWrite, &done, 1) < 0 && errno == EINTR) {
        }
    }
}

void closePipe(int fds[2]) {
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace

bool startCrashWatcher(CrashAnnouncement announce) {
    if (gWatcherPid.load() == ::getpid()) {
        return true;
    }
    int wake[2];
    int done[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        return false;
    }
    if (::pipe2(done, O_CLOEXEC) != 0) {
        closePipe(wake);
        return false;
    }
    gWakeRead = wake[0];
    gWakeWrite = wake[1];
    gDoneRead = done[0];
    gDoneWrite = done[1];
    gAnnounce = announce;
    try {
        std::thread watcher(watch);
        ::pthread_setname_np(watcher.native_handle(), "crell-watcher");
        watcher.detach();
    } catch (const std::system_error&) {
        closePipe(wake);
        closePipe(done);
        gWakeRead = gWakeWrite = gDoneRead = gDoneWrite = -1;
        return false;
    }
    gWatcherPid = ::getpid();
    return true;
}

bool crashWatcherRunning() { return gWatcherPid.load() == ::getpid(); }

void announceCrashAndWait(int signalNumber, std::chrono::milliseconds wait) {
    if (gWatcherPid.load() != ::getpid() || gWatcherTid.load() == ::gettid()) {
        return;
    }
    const int savedErrno = errno;
    ssize_t n;
    do {
        n = ::write(gWakeWrite, &signalNumber, sizeof signalNumber);
    } while (n < 0 && errno == EINTR);
    const long long deadline = monotonicMilliseconds() + wait.count();
    while (n == static_cast<ssize_t>(sizeof signalNumber)) {
        const long long left = deadline - monotonicMilliseconds();
        if (left <= 0) {
            break;
        }
        pollfd answer{gDoneRead, POLLIN, 0};
        if (::poll(&answer, 1, static_cast<int>(left)) >= 0 || errno != EINTR) {
            break;
        }
    }
    errno = savedErrno;
}

}  // namespace crell_internal
