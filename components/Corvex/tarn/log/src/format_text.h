#pragma once
// printf-style formatting into a text of bounded length, as the fixed message buffers of the
// log library cut it, and the local time as the library's tips show it.

#include <stdarg.h>
#include <stddef.h>
#include <string>
#include <time.h>

namespace tarn::log {

// At most max_len - 1 characters.
std::string VFormatText(size_t max_len, const char* format, va_list args);
std::string FormatText(size_t max_len, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The local time as "2024-01-01 +0800 11:04:05".
std::string FormatLocalTime(time_t t);

}  // namespace tarn::log
