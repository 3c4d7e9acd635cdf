#include "QANMacLoderoConfig/QANMacTalonLogBridge.h"

#include <memory>
#include <mutex>
#include <utility>

namespace {

std::mutex& flushMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

QANMacTalonLogBridge::FlushHandler& flushHandler() {
    static auto* handler = new QANMacTalonLogBridge::FlushHandler;
    return *handler;
}

}  // namespace

QANMacLogLevel QANMacTalonLogBridge::TalonLogLevelToQANLogLevel(int64_t level) {
    const auto value = static_cast<uint64_t>(level);
    return value <= static_cast<uint64_t>(QANMacLogLevelFatal) ? static_cast<QANMacLogLevel>(value)
                                                               : QANMacLogLevelInfo;
}

std::string QANMacTalonLogBridge::joinedTag(const std::vector<std::string>& tags) {
    std::string tag;
    for (const auto& t : tags) {
        tag += "[" + t + "]";
    }
    return tag;
}

void QANMacTalonLogBridge::write(QANMacLogLevel level, const std::string& tag, const char* file,
                                 const char* func, int32_t line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vwrite(level, tag, file, func, line, format, args);
    va_end(args);
}

void QANMacTalonLogBridge::vwrite(QANMacLogLevel level, const std::string& tag, const char* file,
                                  const char* func, int32_t line, const char* format,
                                  va_list args) {
    auto logger = QANMacLog::loggerForIdentifier(QANMacLog::kDefaultLoggerIdentifier);
    if (logger) {
        logger->vlog(level, tag.c_str(), file, func, line, format, args);
    }
}

void QANMacTalonLogBridge::setFlushHandler(FlushHandler handler) {
    std::lock_guard lock(flushMutex());
    flushHandler() = std::move(handler);
}

void QANMacTalonLogBridge::vlog(int64_t level, const std::string& tag, const char* file,
                                const char* func, int32_t line, const char* format, va_list args) {
    if (!accepts(level)) {
        return;
    }
    vwrite(TalonLogLevelToQANLogLevel(level), tag, file, func, line, format, args);
}

void QANMacTalonLogBridge::vlog(int64_t level, const std::vector<std::string>& tags,
                                const char* file, const char* func, int32_t line,
                                const char* format, va_list args) {
    vlog(level, joinedTag(tags), file, func, line, format, args);
}

void QANMacTalonLogBridge::flushLog() {
    FlushHandler handler;
    {
        std::lock_guard lock(flushMutex());
        handler = flushHandler();
    }
    if (handler) {
        handler();
    }
}
