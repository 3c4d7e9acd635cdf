#include "upload_log.h"

#include <cstdarg>

#include "QANMacLogUpload/QANMacLogUpload.h"

namespace qanlogupload {

void logLine(QANMacLogLevel level, const char* file, const char* func, int32_t line,
             const char* format, ...) {
    auto logger = QANMacLog::loggerForIdentifier(QANMacLog::kDefaultLoggerIdentifier);
    if (!logger) return;
    va_list args;
    va_start(args, format);
    logger->vlog(level, QANMacLogUpload::kLogTag, file, func, line, format, args);
    va_end(args);
}

}  // namespace qanlogupload
