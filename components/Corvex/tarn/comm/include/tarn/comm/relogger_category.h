#pragma once
// The front end of one named logger instance, bound to its own appender.
//
//   auto* cat = tarn::comm::ReloggerCategory::NewInstance(
//       reinterpret_cast<uintptr_t>(appender),
//       [appender](const ReLoggerInfo_t* info, const char* log) { appender->Write(info, log); });
//   cat->SetLevel(kLevelInfo);
//   if (cat->IsEnabledFor(kLevelWarn)) cat->Print(&info, "retry %d", n);
//   tarn::comm::ReloggerCategory::DelayRelease(cat);  // freed 5000 ms later

#include <atomic>
#include <functional>
#include <stdarg.h>
#include <stdint.h>

#include "tarn/comm/relogger_info.h"

namespace tarn::comm {

class ReloggerCategory {
  public:
    using WriteFunction = std::function<void(const ReLoggerInfo_t* info, const char* log)>;

    static ReloggerCategory* NewInstance(uintptr_t appender, WriteFunction write);
    // Frees the category 5000 ms from now, so writers still holding it can finish.
    static void DelayRelease(ReloggerCategory* category);
    static void __Release(ReloggerCategory* category);

    ReloggerCategory(uintptr_t appender, WriteFunction write);
    ReloggerCategory(const ReloggerCategory&) = delete;
    ReloggerCategory& operator=(const ReloggerCategory&) = delete;

    uintptr_t GetAppender() const { return appender_; }
    TLogLevel GetLevel() const { return level_.load(std::memory_order_relaxed); }
    void SetLevel(TLogLevel level) { level_.store(level, std::memory_order_relaxed); }
    // Signed comparison, unlike the process-wide relogger_IsEnabledFor.
    bool IsEnabledFor(TLogLevel level) const { return level >= GetLevel(); }

    // Does not test the level: callers ask IsEnabledFor first.
    void Write(const ReLoggerInfo_t* info, const char* log);
    void VPrint(const ReLoggerInfo_t* info, const char* format, va_list list);
    void Print(const ReLoggerInfo_t* info, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

  private:
    void __WriteImpl(const ReLoggerInfo_t* info, const char* log);

    std::atomic<TLogLevel> level_{kLevelNone};
    uintptr_t appender_;
    WriteFunction write_;
};

}  // namespace tarn::comm
