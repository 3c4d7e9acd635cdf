#pragma once
// printf-style formatting into a text of bounded length, as the fixed message buffers of the
// log library cut it.

#include <stdarg.h>
#include <stddef.h>
#include <string>

namespace tarn::log {

// At most max_len - 1 characters.
std::string VFormatText(size_t max_len, const char* format, va_list args);
std::string FormatText(size_t max_len, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace tarn::log
