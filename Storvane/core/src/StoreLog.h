#pragma once
// Log lines of the store's services, with the tag of the component that writes them; `%@`
// reads a `const char*`.

#include "QANMacLog/QANMacLogC.h"

#define STORE_LOG_VERBOSE(tag, ...) \
    QANMacLogC_Logf(0, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define STORE_LOG_DEBUG(tag, ...) QANMacLogC_Logf(1, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define STORE_LOG_INFO(tag, ...) QANMacLogC_Logf(2, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define STORE_LOG_WARN(tag, ...) QANMacLogC_Logf(3, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define STORE_LOG_ERROR(tag, ...) QANMacLogC_Logf(4, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
