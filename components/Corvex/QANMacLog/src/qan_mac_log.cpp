#include <exception>
#include <filesystem>
#include <system_error>
#include <variant>

#include "GHOS_Diagnose/GHOSConsoleLine.h"
#include "GHOS_Diagnose/GHOSLogger.h"
#include "GHOS_Diagnose/GHOSLoggerProxy.h"
#include "GHOS_Diagnose/GHOSMessageFormat.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/QANMacLogConfigBridge.h"
#include "log_manager.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kMaxLogAliveSeconds = 604800;
constexpr uint64_t kMaxTotalLogBytes = 524288000;
constexpr uint64_t kMaxLogFileBytes = 15728640;

bool isKnownLevel(QANMacLogLevel level) {
    return level >= QANMacLogLevelVerbose && level <= QANMacLogLevelFatal;
}

QANMacLogLevel fileLevel(QANMacLogLevel level) {
    return isKnownLevel(level) ? level : QANMacLogLevelInfo;
}

std::string lastPathComponent(const std::string& file) {
    if (file.empty()) return {};
    return fs::path(file).filename().string();
}

std::string exceptionReason(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

QANMacLog::QANMacLog(const std::string& loggerIdentifier, bool isRelease,
                     const std::string& logDirIdentifier, const std::string& destDictName,
                     QANMacLogLevel defaultLevel, bool isDisableReLogAndUseStdOutput,
                     const std::optional<std::string>& publicKey)
    : loggerIdentifier_(loggerIdentifier),
      isRelease_(isRelease),
      logDirIdentifier_(logDirIdentifier),
      destDictName_(destDictName),
      defaultLevel_(defaultLevel),
      isDisableReLogAndUseStdOutput_(isDisableReLogAndUseStdOutput),
      publicKey_(publicKey) {
    initLogger();
}

QANMacLog::~QANMacLog() = default;

void QANMacLog::initLogger() {
    logPath_ = buildLogPathWithBaseDirectory(QANMacLogBaseDirectory::Library, "Logs", destDictName_,
                                             logDirIdentifier_);
    ensureLogDirectoryExists();
    const std::string prefix = logDirIdentifier_.empty() ? "QANMac" : "QAN_" + logDirIdentifier_;
    auto config = GHOSLoggerConfig::configWithLogPath(logPath_, prefix, fileLevel(defaultLevel_),
                                                      publicKey_.value_or(""));
    auto logger = std::make_shared<GHOSLogger>(config);
    if (!isRelease_) logger->setConsoleLogEnabled(true);
    logger->setMaxLogAliveTime(kMaxLogAliveSeconds);
    logger->setMaxTotalLogFileSize(kMaxTotalLogBytes);
    QANMacLogConfigBridge::setMaxLogFileSize(kMaxLogFileBytes);
    logger_ = logger;
    if (loggerIdentifier_ == kDefaultLoggerIdentifier) {
        GHOSLoggerProxy::defaultProxy().setLogger(logger_);
        ghos::printConsoleLine("[QANMacLog][INFO] Default logger has set the GHOSLoggerProxy.");
    }
}

void QANMacLog::ensureLogDirectoryExists() {
    if (logPath_.empty()) return;
    std::error_code ec;
    if (fs::is_directory(fs::status(logPath_, ec))) return;  // also through a link
    if (fs::exists(fs::symlink_status(logPath_, ec))) fs::remove(logPath_, ec);
    ec.clear();
    fs::create_directories(logPath_, ec);
    if (!ec && fs::is_directory(logPath_)) {
        ghos::printConsoleLine("[QANMacLog][INFO] Logger '" + loggerIdentifier_ +
                               "': 日志目录已恢复: " + logPath_);
    } else {
        ghos::printConsoleLine("[QANMacLog][ERROR] Logger '" + loggerIdentifier_ +
                               "': 创建日志目录失败: " + logPath_ +
                               ", error: " + (ec ? ec.message() : std::string("not a directory")));
    }
}

std::string QANMacLog::stringFromLogLevel(QANMacLogLevel level) {
    static const char* const kNames[] = {"VERBOSE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
    return isKnownLevel(level) ? kNames[level] : "UNKNOWN";
}

void QANMacLog::log(QANMacLogLevel level, const char* tag, const char* file, const char* func,
                    int32_t line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vlog(level, tag, file, func, line, format, args);
    va_end(args);
}

void QANMacLog::vlog(QANMacLogLevel level, const char* tag, const char* file, const char* func,
                     int32_t line, const char* format, va_list args) {
    if (format == nullptr) return;
    auto text = ghos::formatMessage(format, args);
    if (auto* failure = std::get_if<ghos::FormatFailure>(&text)) {
        const std::string name = failure->name.empty() ? "?" : failure->name;
        log(level, tag, file, func, line,
            std::optional<std::string>("[QANMacLog:bad-format:" + name + "] " + failure->reason));
        return;
    }
    log(level, tag, file, func, line, std::optional<std::string>(std::get<std::string>(text)));
}

void QANMacLog::log(QANMacLogLevel level, const char* tag, const char* file, const char* func,
                    int32_t line, const std::optional<std::string>& msg) {
    const std::string tagText = tag != nullptr ? tag : "";
    const std::string message = msg.value_or("(nil)");
    const char* fileText = file != nullptr ? file : "";
    const char* funcText = func != nullptr ? func : "";

    if (isDisableReLogAndUseStdOutput_) {
        try {
            ghos::printConsoleLine("[" + stringFromLogLevel(level) + "][" + tagText + "][" +
                                   lastPathComponent(fileText) + ":" + std::to_string(line) + "][" +
                                   funcText + "] " + message);
        } catch (...) {
            ghos::printConsoleLine("[QANMacLog][WARN] NSLog raised exception: " +
                                   exceptionReason(std::current_exception()));
        }
        return;
    }
    try {
        if (logger_)
            logger_->log(fileLevel(level), tagText.c_str(), fileText, funcText, line, message);
    } catch (...) {
        ghos::printConsoleLine("[QANMacLog][WARN] relogger raised exception: " +
                               exceptionReason(std::current_exception()));
    }
    const auto bypass = qanmaclog::manager().bypass.load();
    if (!bypass) return;
    try {
        (*bypass)(level, tagText, fileText, funcText, line, message);
    } catch (...) {
        ghos::printConsoleLine("[QANMacLog][WARN] 日志旁路回调出现异常：" +
                               exceptionReason(std::current_exception()));
    }
}

void QANMacLog::flushLog(bool isSync) {
    if (logger_) logger_->flushLog(isSync);
}
