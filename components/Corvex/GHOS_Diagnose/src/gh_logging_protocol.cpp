#include <variant>

#include "GHOS_Diagnose/GHLoggingIMPProtocol.h"

void GHLoggingIMPProtocol::log(TalonLogLevel level, const char* tag, const char* file,
                               const char* func, int32_t line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vlog(level, tag, file, func, line, format, args);
    va_end(args);
}

std::optional<std::vector<std::string>> GHLoggingIMPProtocol::getPeroidLogFilesWithStartTime(
    double, double, uint64_t) {
    return std::nullopt;
}

std::optional<std::string> GHLoggingIMPProtocol::getLogFolderPath() { return std::nullopt; }

std::optional<std::string> GHLoggingIMPProtocol::getLogEncryptPublicKey() { return std::nullopt; }

void GHLoggingIMPProtocol::setMaxLogAliveTime(int64_t) {}

void GHLoggingIMPProtocol::setMaxTotalLogFileSize(uint64_t) {}

void GHLoggingIMPProtocol::setConsoleLogEnabled(bool) {}

std::shared_ptr<GHLoggingIMPProtocol> GHLoggingIMPProtocol::createSubLoggerInstanceWithLogPrefix(
    const std::string&, const std::string&, TalonLogLevel) {
    return nullptr;
}
