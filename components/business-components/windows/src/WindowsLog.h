#pragma once
// Log lines of the windows go through the logger facade; `%@` takes a `const char*`.

#include "QANMacLog/QANMacLogC.h"

#define KESTROM_WINDOWS_LOG(level, tag, ...) \
    QANMacLogC_Logf(level, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define KESTROM_WINDOWS_INFO(tag, ...) KESTROM_WINDOWS_LOG(2, tag, __VA_ARGS__)
#define KESTROM_WINDOWS_WARN(tag, ...) KESTROM_WINDOWS_LOG(3, tag, __VA_ARGS__)
#define KESTROM_WINDOWS_ERROR(tag, ...) KESTROM_WINDOWS_LOG(4, tag, __VA_ARGS__)
