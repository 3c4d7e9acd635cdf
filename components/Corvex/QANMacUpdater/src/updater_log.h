#pragma once
// Log lines of the self-update facade, written to the default logger with the class's tag.

#include <cstdint>

#include "QANMacLog/QANMacLog.h"

namespace qanupdater {

void logLine(QANMacLogLevel level, const char* tag, const char* func, int32_t line,
             const char* format, ...);

}  // namespace qanupdater

#define UPDATER_LOG(level, tag, ...) \
    ::qanupdater::logLine(level, tag, __func__, __LINE__, __VA_ARGS__)
