#pragma once
// Writes one record of the device-identifier facade through the default logger.
// `%@` reads a `const char*`.

#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/QANMacLogC.h"

#define SENTU_LOG(level, ...)                                                                 \
    QANMacLogC_Logf(static_cast<int32_t>(level), "QANMacSentu", __FILE__, __func__, __LINE__, \
                    __VA_ARGS__)
