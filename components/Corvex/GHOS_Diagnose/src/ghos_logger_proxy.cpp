#include <variant>

#include "GHOS_Diagnose/GHOSLoggerProxy.h"
#include "GHOS_Diagnose/GHOSMessageFormat.h"

GHOSLoggerProxy& GHOSLoggerProxy::defaultProxy() {
    static GHOSLoggerProxy* proxy = new GHOSLoggerProxy();  // outlives every static logger user
    return *proxy;
}

std::shared_ptr<GHLoggingIMPProtocol> GHOSLoggerProxy::logger() const {
    std::lock_guard lock(mutex_);
    return logger_;
}

void GHOSLoggerProxy::setLogger(std::shared_ptr<GHLoggingIMPProtocol> logger) {
    std::lock_guard lock(mutex_);
    if (logger_ != logger) logger_ = std::move(logger);
}

void GHOSLoggerProxy::log(TalonLogLevel level, const char* tag, const char* file, const char* func,
                          int32_t line, const std::optional<std::string>& msg) {
    if (auto held = logger()) held->log(level, tag, file, func, line, msg);
}

void GHOSLoggerProxy::vlog(TalonLogLevel level, const char* tag, const char* file, const char* func,
                           int32_t line, const char* format, va_list args) {
    auto held = logger();
    if (!held || format == nullptr) return;
    auto text = ghos::formatMessage(format, args);
    if (auto* message = std::get_if<std::string>(&text)) {
        held->log(level, tag, file, func, line, std::optional<std::string>(*message));
    }
}

bool GHOSLoggerProxy::isColorState() {
    auto held = logger();
    return held && held->isColorState();
}

void GHOSLoggerProxy::resetColorLevel() {
    if (auto held = logger()) held->resetColorLevel();
}

void GHOSLoggerProxy::setLogLevel(TalonLogLevel level) {
    if (auto held = logger()) held->setLogLevel(level);
}

void GHOSLoggerProxy::setLogLevel(TalonLogLevel level, int64_t endTimestamp) {
    if (auto held = logger()) held->setLogLevel(level, endTimestamp);
}

std::optional<std::vector<std::string>> GHOSLoggerProxy::getPeroidLogFilesWithStartTime(
    double startTime, double endTime) {
    auto held = logger();
    return held ? held->getPeroidLogFilesWithStartTime(startTime, endTime) : std::nullopt;
}

void GHOSLoggerProxy::flushLog(bool isSync) {
    if (auto held = logger()) held->flushLog(isSync);
}

std::optional<std::vector<std::string>> GHOSLoggerProxy::getPeroidLogFilesWithStartTime(
    double startTime, double endTime, uint64_t sizeLimit) {
    auto held = logger();
    return held ? held->getPeroidLogFilesWithStartTime(startTime, endTime, sizeLimit)
                : std::nullopt;
}

std::optional<std::string> GHOSLoggerProxy::getLogFolderPath() {
    auto held = logger();
    return held ? held->getLogFolderPath() : std::nullopt;
}

std::optional<std::string> GHOSLoggerProxy::getLogEncryptPublicKey() {
    auto held = logger();
    return held ? held->getLogEncryptPublicKey() : std::nullopt;
}

void GHOSLoggerProxy::setMaxLogAliveTime(int64_t seconds) {
    if (auto held = logger()) held->setMaxLogAliveTime(seconds);
}

void GHOSLoggerProxy::setMaxTotalLogFileSize(uint64_t bytes) {
    if (auto held = logger()) held->setMaxTotalLogFileSize(bytes);
}

void GHOSLoggerProxy::setConsoleLogEnabled(bool enabled) {
    if (auto held = logger()) held->setConsoleLogEnabled(enabled);
}

std::shared_ptr<GHLoggingIMPProtocol> GHOSLoggerProxy::createSubLoggerInstanceWithLogPrefix(
    const std::string& prefix, const std::string& logPath, TalonLogLevel defaultLevel) {
    auto held = logger();
    return held ? held->createSubLoggerInstanceWithLogPrefix(prefix, logPath, defaultLevel)
                : nullptr;
}
