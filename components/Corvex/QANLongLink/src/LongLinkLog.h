#pragma once
// Log lines of the long link, written through the default logger with the tag "QANLongLink".
// Formats are the logger's: printf directives plus `%@` for a `const char*`.

#include "QANMacLog/QANMacLog.h"

#define LONGLINK_LOG(level, ...)                                                         \
    QANMacLog::sharedInstance()->log(level, "QANLongLink", __FILE__, __func__, __LINE__, \
                                     __VA_ARGS__)
#define LONGLINK_INFO(...) LONGLINK_LOG(QANMacLogLevelInfo, __VA_ARGS__)
#define LONGLINK_ERROR(...) LONGLINK_LOG(QANMacLogLevelError, __VA_ARGS__)
