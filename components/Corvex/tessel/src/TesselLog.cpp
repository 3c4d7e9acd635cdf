#include "tessel/TesselLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace tessel {
namespace {

std::atomic<TesselLogLevel> g_currentLogLevel{TesselLogInfo};
std::atomic<LogHandler> g_currentLogHandler{nullptr};

const char* levelLetter(TesselLogLevel level) {
    switch (level) {
        case TesselLogDebug:
            return "D";
        case TesselLogInfo:
            return "I";
        case TesselLogWarning:
            return "W";
        case TesselLogError:
            return "E";
        default:
            return "N";
    }
}

std::string formatMessage(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) {
        return {};
    }
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    return std::string(text.data(), static_cast<size_t>(length));
}

}  // namespace

TesselLogLevel currentLogLevel() { return g_currentLogLevel.load(std::memory_order_relaxed); }

void setCurrentLogLevel(TesselLogLevel level) {
    g_currentLogLevel.store(level, std::memory_order_relaxed);
}

void setCurrentLogHandler(LogHandler handler) { g_currentLogHandler.store(handler); }

LogHandler currentLogHandler() { return g_currentLogHandler.load(); }

void writeLogToStderr(TesselLogLevel level, const char* file, int line, const char* function,
                      const std::string& message) {
    std::fprintf(stderr, "[%s] <%s:%d::%s> %s\n", levelLetter(level), file ? file : "", line,
                 function ? function : "", message.c_str());
}

}  // namespace tessel

void _TesselLogWithLevel(TesselLogLevel level, const char* file, const char* func, int line,
                         const char* format, ...) {
    if (level < tessel::currentLogLevel() || format == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string message = tessel::formatMessage(format, args);
    va_end(args);

    tessel::LogHandler handler = tessel::currentLogHandler();
    if (handler == nullptr) {
        handler = tessel::writeLogToStderr;
    }
    handler(level, file, line, func, message);
}
