#pragma once
// One record of the event-reporting facade through the default logger; `%@` reads a
// `const char*`.

#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/QANMacLogC.h"

#define DATA_REPORT_LOG(level, ...)                                                                \
    QANMacLogC_Logf(static_cast<int32_t>(level), "QANMacDataReport", __FILE__, __func__, __LINE__, \
                    __VA_ARGS__)
