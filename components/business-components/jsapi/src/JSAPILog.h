#pragma once
// Log lines of the library's page modules go through the logger facade; `%@` takes a
// `const char*`.

#include "QANMacLog/QANMacLogC.h"

#define JSAPI_LOG(level, tag, ...) \
    QANMacLogC_Logf(level, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define JSAPI_INFO(tag, ...) JSAPI_LOG(2, tag, __VA_ARGS__)
#define JSAPI_WARN(tag, ...) JSAPI_LOG(3, tag, __VA_ARGS__)
#define JSAPI_ERROR(tag, ...) JSAPI_LOG(4, tag, __VA_ARGS__)
