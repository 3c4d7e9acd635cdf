#pragma once
// Log lines of the self-update facade, written to the default logger with the class's tag.

#include <cstdint>

#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/QANMacLogC.h"

#define UPDATER_LOG(level, tag, ...) \
    QANMacLogC_Logf(static_cast<int32_t>(level), tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
