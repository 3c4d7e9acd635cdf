#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "GHOS_Diagnose/GHOSConsoleLine.h"
#include "GHOS_Diagnose/GHOSUtf8Text.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/QANMacLogC.h"
#include "log_manager.h"

namespace {

std::string text(const char* value) { return value != nullptr ? value : ""; }

void setupNamed(const char* loggerIdentifier, bool isRelease, const char* logDirIdentifier,
                const char* destDictName, int32_t defaultLevel, bool useStdOutput) {
    if (loggerIdentifier == nullptr) return;
    QANMacLog::setupLoggerWithIdentifierWithDisableRelogSwitch(
        loggerIdentifier, isRelease, text(logDirIdentifier), text(destDictName), defaultLevel,
        useStdOutput);
}

// Two passes of the C formatter; std::nullopt for a failed measurement or allocation.
std::optional<std::string> formatWithC(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) return std::nullopt;
    std::unique_ptr<char, decltype(&std::free)> buffer(
        static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1)), &std::free);
    if (!buffer) return std::nullopt;
    va_list fill;
    va_copy(fill, args);
    std::vsnprintf(buffer.get(), static_cast<size_t>(length) + 1, format, fill);
    va_end(fill);
    return std::string(buffer.get(), static_cast<size_t>(length));
}

}  // namespace

extern "C" {

void QANMacLogC_Setup(bool isRelease, const char* identifier, const char* destDictName) {
    QANMacLogC_SetupWithLevel(isRelease, identifier, destDictName, QANMacLogLevelInfo);
}

void QANMacLogC_SetupWithLevel(bool isRelease, const char* identifier, const char* destDictName,
                               int32_t defaultLevel) {
    QANMacLog::setupIsRelease(isRelease, text(identifier), text(destDictName), defaultLevel);
}

void QANMacLogC_SetupWithLevelAndDisableReLogAndUseStdOutput(bool isRelease, const char* identifier,
                                                             const char* destDictName,
                                                             int32_t defaultLevel,
                                                             bool isDisableReLogAndUseStdOutput) {
    setupNamed(identifier, isRelease, identifier, destDictName, defaultLevel,
               isDisableReLogAndUseStdOutput);
}

void QANMacLogC_SetupFor(const char* loggerIdentifier, bool isRelease, const char* logDirIdentifier,
                         const char* destDictName, int32_t defaultLevel) {
    setupNamed(loggerIdentifier, isRelease, logDirIdentifier, destDictName, defaultLevel, false);
}

void QANMacLogC_SetupForWithDisableReLogAndUseStdOutput(
    const char* loggerIdentifier, bool isRelease, const char* logDirIdentifier,
    const char* destDictName, int32_t defaultLevel, bool isDisableReLogAndUseStdOutput) {
    setupNamed(loggerIdentifier, isRelease, logDirIdentifier, destDictName, defaultLevel,
               isDisableReLogAndUseStdOutput);
}

void QANMacLogC_Logf(int32_t level, const char* tag, const char* file, const char* function,
                     int32_t line, const char* format, ...) {
    if (format == nullptr) return;
    // Refused with the lookup's warning line rather than ending the process.
    auto logger = QANMacLog::loggerForIdentifier(QANMacLog::kDefaultLoggerIdentifier);
    if (!logger) return;
    va_list args;
    va_start(args, format);
    logger->vlog(level, tag, file, function, line, format, args);
    va_end(args);
}

void QANMacLogC_LogfFor(const char* loggerIdentifier, int32_t level, const char* tag,
                        const char* file, const char* function, int32_t line, const char* format,
                        ...) {
    if (format == nullptr) return;
    va_list args;
    va_start(args, format);
    auto message = formatWithC(format, args);
    va_end(args);
    if (!message || !ghos::isValidUtf8(*message)) return;
    auto logger = QANMacLog::loggerForIdentifier(text(loggerIdentifier));
    if (!logger) {
        ghos::printConsoleLine(std::string("[QANMacLogC][ERROR] Logger with identifier '") +
                               (loggerIdentifier != nullptr ? loggerIdentifier : "null") +
                               "' not found.");
        return;
    }
    logger->log(level, tag, file, function, line, std::optional<std::string>(*message));
}

void QANMacLogC_RegisterBypassHandler(QANMacLogCBypassHandler handler) {
    qanmaclog::manager().cBypass.store(handler);
    if (handler == nullptr) {
        QANMacLog::registerBypassHandler(nullptr);
        return;
    }
    char line[128];
    std::snprintf(line, sizeof line, "[QANMacLogC][INFO] 已注册C侧旁路handler: %p",
                  reinterpret_cast<void*>(handler));
    ghos::printConsoleLine(line);
    QANMacLog::registerBypassHandler([handler](QANMacLogLevel level, const std::string& tag,
                                               const std::string& file, const std::string& function,
                                               int32_t line, const std::string& message) {
        handler(static_cast<int32_t>(level), tag.c_str(), file.c_str(), function.c_str(), line,
                message.c_str());
    });
}

void QANMacLogC_FlushAllLogs(void) { QANMacLog::flushAllLogs(); }

}  // extern "C"
