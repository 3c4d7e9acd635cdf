#pragma once
// Log lines of the login state, written through the default logger with the tag "QANMacLogin".

#include <string>

#include "QANMacLog/QANMacLog.h"

namespace qanmac_login {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void log(QANMacLogLevel level, const char* file, const char* function, int line,
         const std::string& message);

}  // namespace qanmac_login

#define LOGIN_LOG(level, ...) \
    ::qanmac_login::log(level, __FILE__, __func__, __LINE__, ::qanmac_login::format(__VA_ARGS__))
