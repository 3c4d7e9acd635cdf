#include "tarn/comm/relogger_category.h"

#include <utility>

#include "record_write.h"
#include "tarn/comm/thread.h"

namespace tarn::comm {

namespace {
constexpr long kReleaseDelayMs = 5000;
}  // namespace

ReloggerCategory* ReloggerCategory::NewInstance(uintptr_t appender, WriteFunction write) {
    return new ReloggerCategory(appender, std::move(write));
}

void ReloggerCategory::DelayRelease(ReloggerCategory* category) {
    if (category == nullptr) return;
    // The handle is dropped at once; the thread goes on and frees the category later.
    Thread([category] { __Release(category); }).start_after(kReleaseDelayMs);
}

void ReloggerCategory::__Release(ReloggerCategory* category) { delete category; }

ReloggerCategory::ReloggerCategory(uintptr_t appender, WriteFunction write)
    : appender_(appender), write_(std::move(write)) {}

void ReloggerCategory::Write(const ReLoggerInfo_t* info, const char* log) {
    __WriteImpl(info, log);
}

void ReloggerCategory::VPrint(const ReLoggerInfo_t* info, const char* format, va_list list) {
    FormatAndWrite(info, format, list, [this](const ReLoggerInfo_t* record, const char* text) {
        __WriteImpl(record, text);
    });
}

void ReloggerCategory::Print(const ReLoggerInfo_t* info, const char* format, ...) {
    va_list list;
    va_start(list, format);
    VPrint(info, format, list);
    va_end(list);
}

void ReloggerCategory::__WriteImpl(const ReLoggerInfo_t* info, const char* log) {
    if (!write_) return;
    ReLoggerInfo_t filled;
    const ReLoggerInfo_t* record = PrepareRecord(info, log, filled);
    write_(record, log);
}

}  // namespace tarn::comm
