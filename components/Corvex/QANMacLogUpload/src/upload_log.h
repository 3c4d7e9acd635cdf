#pragma once
// Log lines of the log upload, written to the default logger under the tag "QANMacLogUpload".
// Formats take printf directives plus `%@` for a `const char*`.

#include <cstdint>

#include "QANMacLog/QANMacLog.h"

namespace qanlogupload {

void logLine(QANMacLogLevel level, const char* file, const char* func, int32_t line,
             const char* format, ...);

}  // namespace qanlogupload

#define UPLOAD_LOG(level, ...) \
    ::qanlogupload::logLine(level, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define UPLOAD_INFO(...) UPLOAD_LOG(QANMacLogLevelInfo, __VA_ARGS__)
#define UPLOAD_ERROR(...) UPLOAD_LOG(QANMacLogLevelError, __VA_ARGS__)
