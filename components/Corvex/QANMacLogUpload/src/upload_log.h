#pragma once
// Log lines of the log upload, written to the default logger under the tag "QANMacLogUpload".
// Formats take printf directives plus `%@` for a `const char*`.

#include <cstdint>

#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/QANMacLogC.h"
#include "QANMacLogUpload/QANMacLogUpload.h"

#define UPLOAD_LOG(level, ...)                                                                 \
    QANMacLogC_Logf(static_cast<int32_t>(level), QANMacLogUpload::kLogTag, __FILE__, __func__, \
                    __LINE__, __VA_ARGS__)
#define UPLOAD_INFO(...) UPLOAD_LOG(QANMacLogLevelInfo, __VA_ARGS__)
#define UPLOAD_ERROR(...) UPLOAD_LOG(QANMacLogLevelError, __VA_ARGS__)
