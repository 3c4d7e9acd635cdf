#include <cstdio>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "GHOS_Diagnose/GHOSMessageFormat.h"

namespace ghos {
namespace {

// Rewrites every `%@` conversion to `%s`, leaving flags, width, precision and `%%` alone.
// Sets `writesMemory` for a `%n` conversion, which would store through an argument.
std::string toPrintfFormat(const char* format, bool& writesMemory) {
    std::string out;
    out.reserve(std::strlen(format));
    for (const char* p = format; *p != '\0'; ++p) {
        out.push_back(*p);
        if (*p != '%') continue;
        ++p;
        while (*p != '\0' && std::strchr("-+ #0123456789.*'hlLqjzt", *p) != nullptr) {
            out.push_back(*p++);
        }
        if (*p == '\0') break;
        if (*p == 'n') writesMemory = true;
        out.push_back(*p == '@' ? 's' : *p);
    }
    return out;
}

}  // namespace

std::variant<std::string, FormatFailure> formatMessage(const char* format, va_list args) {
    if (format == nullptr) return FormatFailure{"NSInvalidArgumentException", "format is nil"};
    bool writesMemory = false;
    const std::string printfFormat = toPrintfFormat(format, writesMemory);
    if (writesMemory) {
        return FormatFailure{"NSInvalidArgumentException",
                             std::string("%n is not allowed in \"") + format + "\""};
    }
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, printfFormat.c_str(), measure);
    va_end(measure);
    if (length < 0) {
        return FormatFailure{"NSInvalidArgumentException",
                             std::string("cannot format \"") + format + "\""};
    }
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    va_list fill;
    va_copy(fill, args);
    std::vsnprintf(buffer.data(), buffer.size(), printfFormat.c_str(), fill);
    va_end(fill);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

}  // namespace ghos
