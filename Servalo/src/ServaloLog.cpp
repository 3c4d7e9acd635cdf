#include "Servalo/ServaloLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <string>
#include <sys/time.h>
#include <unistd.h>

namespace servalo {

namespace internal {
// servalo.err is the service's IPC log: by default it holds a line for every message routed.
std::atomic<int> logThreshold{static_cast<int>(LogLevel::Debug)};
}  // namespace internal

namespace {

constexpr const char* kLevelNames[] = {"VERBOSE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
// Room for the prefix and an ordinary line; longer lines (whole IPC bodies) go to the heap.
constexpr std::size_t kLineBuffer = 4096;

// The routing path writes several lines per message: the pid and the stamp's date and time
// are worked out once (per process, per second and thread), not per line.
std::atomic<pid_t> cachedPid{0};

pid_t processId() {
    pid_t pid = cachedPid.load(std::memory_order_relaxed);
    if (pid == 0) {
        static const int forkHook =
            pthread_atfork(nullptr, nullptr, [] { cachedPid.store(0, std::memory_order_relaxed); });
        (void)forkHook;
        pid = ::getpid();
        cachedPid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

struct SecondStamp {
    time_t second = -1;
    char text[32] = {};
    std::size_t length = 0;
};

const SecondStamp& stampOf(time_t second) {
    thread_local SecondStamp cached;
    if (cached.second != second) {
        tm local{};
        localtime_r(&second, &local);
        cached.length = std::strftime(cached.text, sizeof cached.text, "%Y-%m-%d %H:%M:%S", &local);
        cached.second = second;
    }
    return cached;
}

// "<date> <time>.<ms> Servalo[<pid>] [<LEVEL>] " into `out`; returns its length.
std::size_t formatPrefix(char* out, std::size_t room, LogLevel level) {
    timeval now{};
    gettimeofday(&now, nullptr);
    int index = static_cast<int>(level);
    if (index < 0 || index > 5) index = 2;
    const SecondStamp& stamp = stampOf(now.tv_sec);
    const int n = std::snprintf(
        out, room, "%.*s.%03d Servalo[%d] [%s] ", static_cast<int>(stamp.length), stamp.text,
        static_cast<int>(now.tv_usec / 1000), static_cast<int>(processId()), kLevelNames[index]);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// One write per line, so lines of different threads never interleave.
void writeWhole(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t w = ::write(STDERR_FILENO, data + done, size - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        done += static_cast<std::size_t>(w);
    }
}

}  // namespace

void setLogThreshold(LogLevel level) {
    internal::logThreshold.store(static_cast<int>(level), std::memory_order_relaxed);
}

void setLogThresholdFromEnvironment() {
    const char* text = std::getenv("SERVALO_LOG_LEVEL");
    if (text == nullptr || text[0] < '0' || text[0] > '5' || text[1] != '\0') return;
    setLogThreshold(static_cast<LogLevel>(text[0] - '0'));
}

void writeLogLine(LogLevel level, const char* format, ...) {
    char line[kLineBuffer];
    const std::size_t prefix = formatPrefix(line, sizeof line, level);
    const std::size_t room = sizeof line - prefix;

    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(line + prefix, room, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    const std::size_t body = static_cast<std::size_t>(n);
    if (body + 1 < room) {
        va_end(again);
        line[prefix + body] = '\n';
        writeWhole(line, prefix + body + 1);
        return;
    }
    // Long messages (whole IPC bodies) are written in full.
    std::string whole(prefix + body + 1, '\0');
    std::memcpy(whole.data(), line, prefix);
    std::vsnprintf(whole.data() + prefix, body + 1, format, again);
    va_end(again);
    whole.back() = '\n';
    writeWhole(whole.data(), whole.size());
}

}  // namespace servalo
