#pragma once
// Log lines of the shared window state go through the logger facade; `%@` takes a
// `const char*`.

#include "QANMacLog/QANMacLogC.h"

#define WINDOW_STATE_LOG(level, ...) \
    QANMacLogC_Logf(level, "QANSharedState", __FILE__, __func__, __LINE__, __VA_ARGS__)
#define WINDOW_STATE_INFO(...) WINDOW_STATE_LOG(2, __VA_ARGS__)
#define WINDOW_STATE_WARN(...) WINDOW_STATE_LOG(3, __VA_ARGS__)
#define WINDOW_STATE_ERROR(...) WINDOW_STATE_LOG(4, __VA_ARGS__)
