#include "Servalo/ServaloLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <string>
#include <sys/time.h>
#include <unistd.h>

#include "Servalo/MappedLogBuffer.h"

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

// " Servalo[<pid>] [" of this process.
struct ProcessTag {
    pid_t pid = 0;
    char text[32] = {};
    std::size_t length = 0;
};

const ProcessTag& processTag() {
    thread_local ProcessTag cached;
    const pid_t pid = processId();
    if (cached.pid != pid) {
        const int n = std::snprintf(cached.text, sizeof cached.text, " Servalo[%d] [", pid);
        cached.length = n > 0 ? static_cast<std::size_t>(n) : 0;
        cached.pid = pid;
    }
    return cached;
}

char* put(char* at, const char* text, std::size_t length) {
    std::memcpy(at, text, length);
    return at + length;
}

// "<date> <time>.<ms> Servalo[<pid>] [<LEVEL>] " into `out`, which has room for it; returns its
// length. Built by hand: a printf of it cost more than the rest of the line.
std::size_t formatPrefix(char* out, LogLevel level) {
    timeval now{};
    gettimeofday(&now, nullptr);
    int index = static_cast<int>(level);
    if (index < 0 || index > 5) index = 2;
    const SecondStamp& stamp = stampOf(now.tv_sec);
    const ProcessTag& tag = processTag();
    const int ms = static_cast<int>(now.tv_usec / 1000);
    const char fraction[] = {'.', static_cast<char>('0' + ms / 100),
                             static_cast<char>('0' + ms / 10 % 10),
                             static_cast<char>('0' + ms % 10)};
    char* at = put(out, stamp.text, stamp.length);
    at = put(at, fraction, sizeof fraction);
    at = put(at, tag.text, tag.length);
    at = put(at, kLevelNames[index], std::strlen(kLevelNames[index]));
    at = put(at, "] ", 2);
    return static_cast<std::size_t>(at - out);
}

// Unbuffered until gatherLogLines(); never destroyed, as threads may log while the process
// exits.
MappedLogBuffer& logBuffer() {
    static MappedLogBuffer* const buffer = new MappedLogBuffer();
    return *buffer;
}

// The process that gathers lines in the buffer. A child forked from it writes its own lines
// directly: the buffer's lock may have been held by another thread at the fork.
std::atomic<pid_t> gatheringPid{0};

// One write per line without the buffer, so lines of different threads never interleave.
void writeOut(std::string_view line) {
    if (gatheringPid.load(std::memory_order_relaxed) == processId()) {
        logBuffer().append(line);
    } else {
        writeAllTo(STDERR_FILENO, line);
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

bool gatherLogLines(const std::filesystem::path& bufferFile) {
    if (!logBuffer().open(bufferFile, STDERR_FILENO)) return false;
    gatheringPid.store(processId(), std::memory_order_relaxed);
    static const int atExit = std::atexit(flushLogLines);
    (void)atExit;
    return true;
}

void flushLogLines() {
    if (gatheringPid.load(std::memory_order_relaxed) == processId()) logBuffer().flush();
}

void writeLogLine(LogLevel level, const char* format, ...) {
    char line[kLineBuffer];
    const std::size_t prefix = formatPrefix(line, level);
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
        writeOut(std::string_view(line, prefix + body + 1));
    } else {
        // Long messages (whole IPC bodies) are written in full.
        std::string whole(prefix + body + 1, '\0');
        std::memcpy(whole.data(), line, prefix);
        std::vsnprintf(whole.data() + prefix, body + 1, format, again);
        va_end(again);
        whole.back() = '\n';
        writeOut(whole);
    }
    // An error may be the last line before the process ends: it does not wait in the buffer.
    if (level >= LogLevel::Error) flushLogLines();
}

}  // namespace servalo
