#include "tarn/comm/relogger.h"

#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

#include "record_write.h"

namespace {

// Single words read on every write without a lock; a change made while other threads write
// takes effect for their later writes.
std::atomic<TLogLevel> sg_level{kLevelNone};
std::atomic<relogger_appender_t> sg_appender{nullptr};
std::atomic<relogger_filter_t> sg_filter{nullptr};

}  // namespace

extern "C" {

__attribute__((weak)) TLogLevel __relogger_Level_impl() {
    return sg_level.load(std::memory_order_relaxed);
}

__attribute__((weak)) void __relogger_SetLevel_impl(TLogLevel level) {
    sg_level.store(level, std::memory_order_relaxed);
}

__attribute__((weak)) bool __relogger_IsEnabledFor_impl(TLogLevel level) {
    return static_cast<uint32_t>(level) >= static_cast<uint32_t>(relogger_Level());
}

__attribute__((weak)) relogger_appender_t __relogger_SetAppender_impl(relogger_appender_t append) {
    return sg_appender.exchange(append);
}

__attribute__((weak)) void __relogger_Write_impl(const ReLoggerInfo_t* info, const char* log) {
    relogger_appender_t appender = sg_appender.load();
    if (appender == nullptr) return;
    ReLoggerInfo_t filled;
    const ReLoggerInfo_t* record = tarn::comm::PrepareRecord(info, log, filled);
    appender(record, log);
}

__attribute__((weak)) void __relogger_VPrint_impl(const ReLoggerInfo_t* info, const char* format,
                                                  va_list list) {
    tarn::comm::FormatAndWrite(info, format, list, relogger_Write);
}

TLogLevel relogger_Level() { return __relogger_Level_impl(); }
void relogger_SetLevel(TLogLevel level) { __relogger_SetLevel_impl(level); }
bool relogger_IsEnabledFor(TLogLevel level) { return __relogger_IsEnabledFor_impl(level); }
relogger_appender_t relogger_SetAppender(relogger_appender_t append) {
    return __relogger_SetAppender_impl(append);
}
void relogger_SetFilter(relogger_filter_t filter) { sg_filter.store(filter); }
relogger_filter_t relogger_GetFilter() { return sg_filter.load(); }
void relogger_Write(const ReLoggerInfo_t* info, const char* log) {
    __relogger_Write_impl(info, log);
}
void relogger_VPrint(const ReLoggerInfo_t* info, const char* format, va_list list) {
    __relogger_VPrint_impl(info, format, list);
}
void relogger_Print(const ReLoggerInfo_t* info, const char* format, ...) {
    va_list list;
    va_start(list, format);
    relogger_VPrint(info, format, list);
    va_end(list);
}

int64_t relogger_pid() {
    static const int64_t pid = getpid();
    return pid;
}

int64_t relogger_tid() { return static_cast<int64_t>(syscall(SYS_gettid)); }

// The kernel gives the main thread the process id as its thread id.
int64_t relogger_maintid() { return static_cast<int64_t>(getpid()); }

}  // extern "C"
