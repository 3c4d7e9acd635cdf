#pragma once
// One record of the crash-reporting facade through the default logger; `%@` reads a
// `const char*`.

#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/QANMacLogC.h"

#define CRELL_LOG(level, ...)                                                                  \
    QANMacLogC_Logf(static_cast<int32_t>(level), "CrellAdaptor", __FILE__, __func__, __LINE__, \
                    __VA_ARGS__)
#define CRELL_LAUNCH_LOG(level, ...)                                                       \
    QANMacLogC_Logf(static_cast<int32_t>(level), "CrellLaunchMonitor", __FILE__, __func__, \
                    __LINE__, __VA_ARGS__)
