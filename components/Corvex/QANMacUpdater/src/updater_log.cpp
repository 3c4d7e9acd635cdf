#include "updater_log.h"

#include <cstdarg>

namespace qanupdater {

void logLine(QANMacLogLevel level, const char* tag, const char* func, int32_t line,
             const char* format, ...) {
    auto logger = QANMacLog::loggerForIdentifier(QANMacLog::kDefaultLoggerIdentifier);
    if (!logger) return;
    va_list args;
    va_start(args, format);
    logger->vlog(level, tag, __FILE__, func, line, format, args);
    va_end(args);
}

}  // namespace qanupdater
