// The class side of the facade: set-up, lookup, bypass, flushing and listing over the registry.
#include <cstdlib>
#include <set>

#include "GHOS_Diagnose/GHOSConsoleLine.h"
#include "GHOS_Diagnose/GHOSLogger.h"
#include "QANMacLog/QANMacLog.h"
#include "log_manager.h"

using qanmaclog::manager;

void QANMacLog::setupIsRelease(bool isRelease, const std::string& identifier,
                               const std::string& destDictName, QANMacLogLevel defaultLevel,
                               bool isDisableReLogAndUseStdOutput,
                               const std::optional<std::string>& publicKey) {
    setupLoggerWithIdentifierWithDisableRelogSwitch(kDefaultLoggerIdentifier, isRelease, identifier,
                                                    destDictName, defaultLevel,
                                                    isDisableReLogAndUseStdOutput, publicKey);
}

void QANMacLog::setupLoggerWithIdentifier(const std::string& loggerIdentifier, bool isRelease,
                                          const std::string& logDirIdentifier,
                                          const std::string& destDictName,
                                          QANMacLogLevel defaultLevel) {
    setupLoggerWithIdentifierWithDisableRelogSwitch(loggerIdentifier, isRelease, logDirIdentifier,
                                                    destDictName, defaultLevel, false);
}

void QANMacLog::setupLoggerWithIdentifierWithDisableRelogSwitch(
    const std::string& loggerIdentifier, bool isRelease, const std::string& logDirIdentifier,
    const std::string& destDictName, QANMacLogLevel defaultLevel,
    bool isDisableReLogAndUseStdOutput, const std::optional<std::string>& publicKey) {
    if (loggerIdentifier.empty()) {
        ghos::printConsoleLine("[QANMacLog][ERROR] Logger identifier can not be nil or empty.");
        return;
    }
    auto& m = manager();
    std::shared_ptr<QANMacLog> replaced;
    m.queue.sync([&] {
        auto it = m.registry.find(loggerIdentifier);
        if (it != m.registry.end()) {
            ghos::printConsoleLine("[QANMacLog][WARN] Logger with identifier '" + loggerIdentifier +
                                   "' is already configured. It will be replaced.");
            replaced = it->second;
        }
        m.registry[loggerIdentifier] =
            std::make_shared<QANMacLog>(loggerIdentifier, isRelease, logDirIdentifier, destDictName,
                                        defaultLevel, isDisableReLogAndUseStdOutput, publicKey);
        ghos::printConsoleLine("[QANMacLog][INFO] Logger with identifier '" + loggerIdentifier +
                               "' has been setup.");
    });
    // A writer that still holds the old logger keeps it alive; its files are closed when the
    // last holder lets go, outside the registry queue.
    replaced.reset();
}

std::shared_ptr<QANMacLog> QANMacLog::loggerForIdentifier(const std::string& identifier) {
    if (identifier.empty()) return nullptr;
    auto& m = manager();
    std::shared_ptr<QANMacLog> found;
    m.queue.sync([&] {
        if (auto it = m.registry.find(identifier); it != m.registry.end()) found = it->second;
    });
    if (!found) {
        ghos::printConsoleLine("[QANMacLog][WARN] Logger for identifier '" + identifier +
                               "' not found. Please make sure it has been setup.");
    }
    return found;
}

std::shared_ptr<QANMacLog> QANMacLog::sharedInstance() {
    auto logger = loggerForIdentifier(kDefaultLoggerIdentifier);
    if (!logger) {
        ghos::printConsoleLine(
            "[QANMacLog][FATAL] 默认日志系统未初始化，必须先调用 +[QANMacLog "
            "setupIsRelease:...]，否则日志配置将失效。");
        std::abort();
    }
    return logger;
}

void QANMacLog::registerBypassHandler(QANMacLogBypassHandler handler) {
    const bool registered = static_cast<bool>(handler);
    std::shared_ptr<const QANMacLogBypassHandler> slot;
    if (registered) slot = std::make_shared<const QANMacLogBypassHandler>(std::move(handler));
    manager().bypass.store(std::move(slot));
    ghos::printConsoleLine(std::string("[QANMacLog][INFO] 日志旁路handler已注册：") +
                           (registered ? "YES" : "NO"));
}

void QANMacLog::flushAllLogs() {
    auto& m = manager();
    m.queue.sync([&] {
        for (auto& [identifier, logger] : m.registry) {
            if (logger->logger()) logger->flushLog(true);
        }
    });
}

std::vector<std::string> QANMacLog::getAllLogFilesWithStartTime(double startTime, double endTime) {
    auto& m = manager();
    std::set<std::string> files;
    m.queue.sync([&] {
        for (auto& [identifier, logger] : m.registry) {
            if (!logger->logger()) continue;
            if (auto found = logger->logger()->getPeroidLogFilesWithStartTime(startTime, endTime)) {
                files.insert(found->begin(), found->end());
            }
        }
    });
    return {files.begin(), files.end()};
}

void QANMacLog::checkAndRecoverAllLogDirectories() {
    auto& m = manager();
    m.queue.async([&m] {
        for (auto& [identifier, logger] : m.registry) {
            if (!logger->logPath().empty()) logger->ensureLogDirectoryExists();
        }
    });
}
