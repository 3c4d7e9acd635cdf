#include "tarn/comm/relogger_assert.h"

#include <stdio.h>
#include <string.h>
#include <sys/time.h>

#include "tarn/comm/relogger.h"

namespace {

constexpr size_t kAssertBufferSize = 4096;

// Writes "[ASSERT(<expression>)]" and returns its length within the buffer.
size_t BeginAssertText(char (&text)[kAssertBufferSize], const char* expression) {
    int n = snprintf(text, sizeof(text), "[ASSERT(%s)]", expression != nullptr ? expression : "");
    if (n < 0) return 0;
    return strnlen(text, sizeof(text) - 1);
}

void WriteAssertRecord(const char* file, int line, const char* function, const char* text) {
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    info.level = kLevelFatal;
    info.tag = "tarn::comm";
    info.file = file;
    info.function = function;
    info.line = line;
    gettimeofday(&info.time, nullptr);
    info.pid = relogger_pid();
    info.tid = relogger_tid();
    info.maintid = relogger_maintid();
    relogger_Write(&info, text);
}

}  // namespace

extern "C" {

void __ASSERT(const char* file, int line, const char* function, const char* expression) {
    char text[kAssertBufferSize] = {0};
    BeginAssertText(text, expression);
    WriteAssertRecord(file, line, function, text);
}

void __ASSERTV2(const char* file, int line, const char* function, const char* expression,
                const char* format, va_list list) {
    char text[kAssertBufferSize] = {0};
    size_t used = BeginAssertText(text, expression);
    if (format != nullptr) vsnprintf(text + used, sizeof(text) - used, format, list);
    WriteAssertRecord(file, line, function, text);
}

void __ASSERT2(const char* file, int line, const char* function, const char* expression,
               const char* format, ...) {
    va_list list;
    va_start(list, format);
    __ASSERTV2(file, line, function, expression, format, list);
    va_end(list);
}

__attribute__((weak)) void __relogger_AssertP_impl(const ReLoggerInfo_t* info,
                                                   const char* expression, const char* format,
                                                   va_list list) {
    __ASSERTV2(info != nullptr ? info->file : nullptr, info != nullptr ? info->line : 0,
               info != nullptr ? info->function : nullptr, expression, format, list);
}

__attribute__((weak)) void __relogger_Assert_impl(const ReLoggerInfo_t* info,
                                                  const char* expression, const char* log) {
    char text[kAssertBufferSize] = {0};
    size_t used = BeginAssertText(text, expression);
    // The message is plain text, never a format.
    if (log != nullptr) strncpy(text + used, log, sizeof(text) - 1 - used);
    WriteAssertRecord(info != nullptr ? info->file : nullptr, info != nullptr ? info->line : 0,
                      info != nullptr ? info->function : nullptr, text);
}

void relogger_AssertP(const ReLoggerInfo_t* info, const char* expression, const char* format, ...) {
    va_list list;
    va_start(list, format);
    __relogger_AssertP_impl(info, expression, format, list);
    va_end(list);
}

void relogger_Assert(const ReLoggerInfo_t* info, const char* expression, const char* log) {
    __relogger_Assert_impl(info, expression, log);
}

}  // extern "C"
