#pragma once
// The store's one log function. Records below the current level are dropped; the rest go to
// the registered handler, or to stderr as "[I] <file:line::function> message".
//
//   #define TESSEL_LOG_SOURCE "Tessel_IO"   // optional, before the include; default: file name
//   #include "tessel/TesselLog.h"
//   TesselInfo("loaded [%s] with %zu key-values", id.c_str(), count);

#include <string>

#include "tessel/TesselPredef.h"

// printf-style; never throws, takes no lock.
void _TesselLogWithLevel(TesselLogLevel level, const char* file, const char* func, int line,
                         const char* format, ...) __attribute__((format(printf, 5, 6)));

namespace tessel {

// The current level and handler; both are process-wide and may change at any time.
TesselLogLevel currentLogLevel();
void setCurrentLogLevel(TesselLogLevel level);
// nullptr restores the stderr writer.
void setCurrentLogHandler(LogHandler handler);
LogHandler currentLogHandler();

// The default writer: "[%s] <%s:%d::%s> %s" with the level letter, to stderr.
void writeLogToStderr(TesselLogLevel level, const char* file, int line, const char* function,
                      const std::string& message);

}  // namespace tessel

#ifndef TESSEL_LOG_SOURCE
#define TESSEL_LOG_SOURCE __FILE_NAME__
#endif

#define TesselLog_(level, format, ...) \
    _TesselLogWithLevel(level, TESSEL_LOG_SOURCE, __func__, __LINE__, format, ##__VA_ARGS__)
#define TesselDebug(format, ...) TesselLog_(TesselLogDebug, format, ##__VA_ARGS__)
#define TesselInfo(format, ...) TesselLog_(TesselLogInfo, format, ##__VA_ARGS__)
#define TesselWarning(format, ...) TesselLog_(TesselLogWarning, format, ##__VA_ARGS__)
#define TesselError(format, ...) TesselLog_(TesselLogError, format, ##__VA_ARGS__)
