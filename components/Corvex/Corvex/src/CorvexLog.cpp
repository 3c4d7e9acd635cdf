#include "CorvexLog.h"

#include <cstdarg>
#include <string>
#include <variant>

#include "GHOS_Diagnose/GHOSConsoleLine.h"
#include "GHOS_Diagnose/GHOSMessageFormat.h"

namespace corvex {

namespace {

constexpr const char* kTag = "Corvex-";

void writeToConsole(QANMacLogLevel level, const char* file, const char* func, int32_t line,
                    const char* format, va_list args) {
    const auto text = ghos::formatMessage(format, args);
    const std::string message =
        std::holds_alternative<std::string>(text) ? std::get<std::string>(text) : format;
    ghos::printConsoleLine("[" + QANMacLog::stringFromLogLevel(level) + "][" + kTag + "][" +
                           (file ? file : "") + ":" + std::to_string(line) + "][" +
                           (func ? func : "") + "] " + message);
}

}  // namespace

void writeLog(QANMacLogLevel level, const char* file, const char* func, int32_t line,
              const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (auto logger = QANMacLog::loggerForIdentifier(QANMacLog::kDefaultLoggerIdentifier)) {
        logger->vlog(level, kTag, file, func, line, format, args);
    } else {
        writeToConsole(level, file, func, line, format, args);
    }
    va_end(args);
}

}  // namespace corvex
