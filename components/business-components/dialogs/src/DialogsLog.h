#pragma once
// Log lines of the dialogs go through the logger facade; `%@` takes a `const char*`.

#include "QANMacLog/QANMacLogC.h"

#define DIALOGS_LOG(level, ...) \
    QANMacLogC_Logf(level, "KestromDialogs", __FILE__, __func__, __LINE__, __VA_ARGS__)
#define DIALOGS_INFO(...) DIALOGS_LOG(2, __VA_ARGS__)
#define DIALOGS_ERROR(...) DIALOGS_LOG(4, __VA_ARGS__)
