#pragma once
// Log lines of this library go through the logger facade; `%@` takes a `const char*`.

#include "QANMacLog/QANMacLogC.h"

#define KESTROM_LOG(level, tag, ...) \
    QANMacLogC_Logf(level, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define KESTROM_INFO(tag, ...) KESTROM_LOG(2, tag, __VA_ARGS__)
#define KESTROM_WARN(tag, ...) KESTROM_LOG(3, tag, __VA_ARGS__)
#define KESTROM_ERROR(tag, ...) KESTROM_LOG(4, tag, __VA_ARGS__)
