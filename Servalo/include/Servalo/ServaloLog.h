#pragma once
// The service's own diagnostic lines: one line per record on standard error, which the
// service's entry points at its IPC log "servalo.err".
//
//   servalo::gatherLogLines(logFolder / "servalo.err.mmap");   // optional, once
//   SERVALO_LOG(servalo::LogLevel::Info, "[UDS] Client connected fd=%d", fd);
//
// A line whose level is below the threshold is neither formatted nor are its arguments
// evaluated: the routing path writes several lines per message, and formatting them costs
// more than the routing itself.

#include <atomic>
#include <cstdint>
#include <filesystem>

namespace servalo {

enum class LogLevel : int { Verbose = 0, Debug = 1, Info = 2, Warn = 3, Error = 4, Fatal = 5 };

namespace internal {
extern std::atomic<int> logThreshold;
}

inline bool logEnabled(LogLevel level) {
    return static_cast<int>(level) >= internal::logThreshold.load(std::memory_order_relaxed);
}
void setLogThreshold(LogLevel level);
// Reads SERVALO_LOG_LEVEL (0..5); anything else keeps the current threshold.
void setLogThresholdFromEnvironment();

// From here on lines wait in the mapped buffer `bufferFile` and reach standard error together,
// at most a tenth of a second later (MappedLogBuffer): no system call per line. Lines at Error
// and above are written out at once with everything before them, and so is everything at a
// normal exit. False when another process owns the buffer file or it cannot be made: lines
// keep being written one by one.
bool gatherLogLines(const std::filesystem::path& bufferFile);
// Returns once every line logged before the call is written out.
void flushLogLines();

void writeLogLine(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace servalo

#define SERVALO_LOG(level, ...)                                                        \
    do {                                                                               \
        if (::servalo::logEnabled(level)) ::servalo::writeLogLine(level, __VA_ARGS__); \
    } while (0)
