#pragma once
// Log lines of the web view and its bridge go through the logger facade; `%@` takes a
// `const char*`.

#include "QANMacLog/QANMacLogC.h"

#define KESTROM_WEB_LOG(level, tag, ...) \
    QANMacLogC_Logf(level, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define KESTROM_WEB_INFO(tag, ...) KESTROM_WEB_LOG(2, tag, __VA_ARGS__)
#define KESTROM_WEB_WARN(tag, ...) KESTROM_WEB_LOG(3, tag, __VA_ARGS__)
#define KESTROM_WEB_ERROR(tag, ...) KESTROM_WEB_LOG(4, tag, __VA_ARGS__)
