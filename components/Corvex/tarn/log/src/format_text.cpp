#include "format_text.h"

#include <stdio.h>
#include <vector>

namespace tarn::log {

std::string VFormatText(size_t max_len, const char* format, va_list args) {
    if (max_len == 0) return {};
    std::vector<char> text(max_len, '\0');
    vsnprintf(text.data(), text.size(), format, args);
    return text.data();
}

std::string FormatText(size_t max_len, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = VFormatText(max_len, format, args);
    va_end(args);
    return text;
}

std::string FormatLocalTime(time_t t) {
    struct tm tm_t {};
    localtime_r(&t, &tm_t);
    char text[64];
    strftime(text, sizeof(text), "%Y-%m-%d %z %H:%M:%S", &tm_t);
    return text;
}

}  // namespace tarn::log
