#pragma once
// ReLogger collects one record and its text and writes it through the process-wide front end
// when it is destroyed.
//
//   if (relogger_IsEnabledFor(kLevelError)) {
//       ReLogger(kLevelError, "Net", __FILE__, __func__, __LINE__, false)
//           (TypeSafeFormat(), "connect %_ failed: %_", host, err);
//   }
//
// Placeholders: "%0".."%9" name a slot, "%_" the running slot (it counts every placeholder),
// "%%" is a percent sign. A bad argument never drops the record: it raises it to Fatal and
// leaves a notice in the text.

#include <stdarg.h>
#include <stddef.h>
#include <string>

#include "tarn/comm/relogger_info.h"
#include "tarn/comm/string_cast.h"

class ReLogger {
  public:
    // May change the record and the text; false drops the record.
    typedef bool (*Hook)(ReLoggerInfo_t& info, std::string& log);

    ReLogger(TLogLevel level, const char* tag, const char* file, const char* function, int line,
             bool trace, Hook hook = nullptr);
    ~ReLogger();
    ReLogger(const ReLogger&) = delete;
    ReLogger& operator=(const ReLogger&) = delete;

    ReLogger& operator<<(const string_cast& value);
    ReLogger& operator>>(const string_cast& value);
    ReLogger& operator()(const char* format, ...) __attribute__((format(printf, 2, 3)));
    ReLogger& VPrintf(const char* format, va_list list);
    // Slots at or beyond count act as empty slots.
    ReLogger& DoTypeSafeFormat(const char* format, const string_cast* const* args, size_t count);
    template <typename... Args>
    ReLogger& operator()(TypeSafeFormat, const char* format, const Args&... args) {
        return WithStringCastSlots(
            [&](const string_cast* const* slots, size_t count) -> ReLogger& {
                return DoTypeSafeFormat(format, slots, count);
            },
            args...);
    }

    ReLogger& Assert(const char* expression);

    // Moves other's text into this one; the merged record is emitted once.
    ReLogger& operator<<(ReLogger& other);
    // Moves this one's text into other.
    ReLogger& operator>>(ReLogger& other);

    const ReLoggerInfo_t& Info() const { return info_; }
    const std::string& Message() const { return message_; }

  private:
    // Moves from's text to the end of into's; into takes from's level and assertion when higher.
    static void Merge(ReLogger& from, ReLogger& into);

    ReLoggerInfo_t info_;
    std::string message_;
    bool is_assert_ = false;
    const char* assert_expression_ = nullptr;
    Hook hook_;
};
