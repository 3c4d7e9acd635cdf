#pragma once
// A text builder with the formatting of ReLogger that never logs: bad arguments are skipped.
//
//   XMessage msg;
//   msg(TypeSafeFormat(), "%_ of %_", done, total) << " files";
//   std::string text = msg.String();

#include <stdarg.h>
#include <stddef.h>
#include <string>

#include "tarn/comm/string_cast.h"

class XMessage {
  public:
    XMessage() = default;

    XMessage& operator<<(const string_cast& value);
    XMessage& operator>>(const string_cast& value);
    XMessage& operator()(const char* format, ...) __attribute__((format(printf, 2, 3)));
    XMessage& VPrintf(const char* format, va_list list);
    // Slots at or beyond count act as empty slots.
    XMessage& DoTypeSafeFormat(const char* format, const string_cast* const* args, size_t count);
    template <typename... Args>
    XMessage& operator()(TypeSafeFormat, const char* format, const Args&... args) {
        return WithStringCastSlots(
            [&](const string_cast* const* slots, size_t count) -> XMessage& {
                return DoTypeSafeFormat(format, slots, count);
            },
            args...);
    }

    const std::string& String() const { return message_; }

  private:
    std::string message_;
};
