#include "Ferrant/TalonLogProtocol.h"

void TalonLogProtocol::log(int64_t level, const std::string& tag, const char* file,
                           const char* func, int32_t line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vlog(level, tag, file, func, line, format, args);
    va_end(args);
}

void TalonLogProtocol::log(int64_t level, const std::vector<std::string>& tags, const char* file,
                           const char* func, int32_t line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vlog(level, tags, file, func, line, format, args);
    va_end(args);
}
