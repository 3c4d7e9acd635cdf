#pragma once
// The facade's log lines: the default logger with the tag "Corvex-". Before the default
// logger exists (a switch called ahead of set-up) the line goes to standard error instead,
// so an early call is reported and never ends the process.

#include "QANMacLog/QANMacLog.h"

namespace corvex {

void writeLog(QANMacLogLevel level, const char* file, const char* func, int32_t line,
              const char* format, ...);

}  // namespace corvex

#define CORVEX_LOG(level, ...) corvex::writeLog(level, __FILE__, __func__, __LINE__, __VA_ARGS__)
