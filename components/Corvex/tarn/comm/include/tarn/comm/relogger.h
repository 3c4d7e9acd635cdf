#pragma once
// The process-wide front end of relog: one level threshold, one appender function and one
// record filter, shared by every writer of the process.
//
//   relogger_SetAppender(&MyAppender);  // without an appender every write is dropped
//   relogger_SetLevel(kLevelInfo);
//   if (relogger_IsEnabledFor(kLevelWarn)) relogger_Print(&info, "retry %d", n);
//
// The entries marked weak forward to `__<name>_impl` functions that are weak definitions, so a
// program that links the library may supply its own.

#include <stdarg.h>
#include <stdint.h>

#include "tarn/comm/relogger_info.h"

extern "C" {

typedef void (*relogger_appender_t)(const ReLoggerInfo_t* info, const char* log);
// A result above 0 keeps the record. Consulted only by the record builders.
typedef int (*relogger_filter_t)(ReLoggerInfo_t* info, const char* log);

TLogLevel relogger_Level();                                            // weak
void relogger_SetLevel(TLogLevel level);                               // weak
bool relogger_IsEnabledFor(TLogLevel level);                           // weak
relogger_appender_t relogger_SetAppender(relogger_appender_t append);  // weak
void relogger_SetFilter(relogger_filter_t filter);
relogger_filter_t relogger_GetFilter();

// The appender receives a copy of the record with the identities filled in (when all three
// were -1); a null text makes the record Fatal with the text "NULL == _log".
void relogger_Write(const ReLoggerInfo_t* info, const char* log);  // weak
void relogger_VPrint(const ReLoggerInfo_t* info, const char* format,
                     va_list list);  // weak
void relogger_Print(const ReLoggerInfo_t* info, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void relogger_AssertP(const ReLoggerInfo_t* info, const char* expression, const char* format, ...)
    __attribute__((format(printf, 3, 4)));  // weak
void relogger_Assert(const ReLoggerInfo_t* info, const char* expression,
                     const char* log);  // weak

int64_t relogger_pid();
int64_t relogger_tid();
int64_t relogger_maintid();

TLogLevel __relogger_Level_impl();
void __relogger_SetLevel_impl(TLogLevel level);
bool __relogger_IsEnabledFor_impl(TLogLevel level);
relogger_appender_t __relogger_SetAppender_impl(relogger_appender_t append);
void __relogger_Write_impl(const ReLoggerInfo_t* info, const char* log);
void __relogger_VPrint_impl(const ReLoggerInfo_t* info, const char* format, va_list list);
void __relogger_AssertP_impl(const ReLoggerInfo_t* info, const char* expression, const char* format,
                             va_list list);
void __relogger_Assert_impl(const ReLoggerInfo_t* info, const char* expression, const char* log);

}  // extern "C"
