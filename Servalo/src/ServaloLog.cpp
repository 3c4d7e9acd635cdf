#include "Servalo/ServaloLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/time.h>
#include <unistd.h>

namespace servalo {

namespace internal {
// servalo.err is the service's IPC log: by default it holds a line for every message routed.
std::atomic<int> logThreshold{static_cast<int>(LogLevel::Debug)};
}

void setLogThreshold(LogLevel level) {
    internal::logThreshold.store(static_cast<int>(level), std::memory_order_relaxed);
}

void setLogThresholdFromEnvironment() {
    const char* text = std::getenv("SERVALO_LOG_LEVEL");
    if (text == nullptr || text[0] < '0' || text[0] > '5' || text[1] != '\0') return;
    setLogThreshold(static_cast<LogLevel>(text[0] - '0'));
}

void writeLogLine(LogLevel level, const char* format, ...) {
    static const char* const kNames[] = {"VERBOSE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

    char body[2048];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(body, sizeof body, format, args);
    va_end(args);
    std::string text = body;
    if (n >= static_cast<int>(sizeof body)) {
        // Long messages (whole IPC bodies) are written in full.
        text.resize(static_cast<std::size_t>(n) + 1);
        va_start(args, format);
        std::vsnprintf(text.data(), text.size(), format, args);
        va_end(args);
        text.resize(static_cast<std::size_t>(n));
    }
    int index = static_cast<int>(level);
    if (index < 0 || index > 5) index = 2;
    char prefix[96];
    std::snprintf(prefix, sizeof prefix, "%s.%03ld Servalo[%d] [%s] ", stamp,
                  static_cast<long>(now.tv_usec / 1000), static_cast<int>(getpid()), kNames[index]);
    std::string line = prefix + text + "\n";
    // One write per line, so lines of different threads never interleave.
    std::size_t done = 0;
    while (done < line.size()) {
        ssize_t w = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
    }
}

}  // namespace servalo
