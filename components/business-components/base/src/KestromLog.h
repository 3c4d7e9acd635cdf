#pragma once
// Log lines of this library; `%@` reads a `const char*`.

#include "QANMacLog/QANMacLogC.h"

#define KESTROM_LOG_DEBUG(tag, ...) \
    QANMacLogC_Logf(1, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define KESTROM_LOG_INFO(tag, ...) \
    QANMacLogC_Logf(2, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define KESTROM_LOG_WARN(tag, ...) \
    QANMacLogC_Logf(3, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define KESTROM_LOG_ERROR(tag, ...) \
    QANMacLogC_Logf(4, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
