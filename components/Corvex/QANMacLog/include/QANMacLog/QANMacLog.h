#pragma once
// The one logger of every program: a process-wide registry of named loggers over the
// diagnosis file logger, or one stderr line per record in standard-output mode.
//
//   QANMacLog::setupIsRelease(true, "main", "");  // the default logger, set up first
//   QANMacLog::sharedInstance()->log(QANMacLogLevelInfo, "Tessel", __FILE__, __func__, __LINE__,
//                                    "opened %@ (%d keys)", name.c_str(), count);
//   QANMacLog::registerBypassHandler([](QANMacLogLevel level, const std::string& tag,
//                                       const std::string& file, const std::string& function,
//                                       int32_t line, const std::string& message) { ... });
//
// Formats take printf directives plus `%@`, which reads a `const char*` (null prints "(null)");
// a format that cannot be filled in (or holds `%n`) is written as one bad-format record.
// `sharedInstance()` before the default logger is set up ends the process: set it up first.

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GHOSLogger;

enum class QANMacLogBaseDirectory { Library, Caches };

using QANMacLogLevel = int64_t;
inline constexpr QANMacLogLevel QANMacLogLevelVerbose = 0;
inline constexpr QANMacLogLevel QANMacLogLevelDebug = 1;
inline constexpr QANMacLogLevel QANMacLogLevelInfo = 2;
inline constexpr QANMacLogLevel QANMacLogLevelWarn = 3;
inline constexpr QANMacLogLevel QANMacLogLevelError = 4;
inline constexpr QANMacLogLevel QANMacLogLevelFatal = 5;

// Called on the writing thread with the record's original level; must accept any thread.
using QANMacLogBypassHandler =
    std::function<void(QANMacLogLevel level, const std::string& tag, const std::string& file,
                       const std::string& function, int32_t line, const std::string& message)>;

class QANMacLog {
  public:
    static constexpr const char* kDefaultLoggerIdentifier = "com.velmora.qan.mac.log.default";

    // The default logger; `identifier` names its folder and file prefix.
    static void setupIsRelease(bool isRelease, const std::string& identifier,
                               const std::string& destDictName,
                               QANMacLogLevel defaultLevel = QANMacLogLevelInfo,
                               bool isDisableReLogAndUseStdOutput = false,
                               const std::optional<std::string>& publicKey = std::nullopt);
    static void setupLoggerWithIdentifier(const std::string& loggerIdentifier, bool isRelease,
                                          const std::string& logDirIdentifier,
                                          const std::string& destDictName,
                                          QANMacLogLevel defaultLevel);
    static void setupLoggerWithIdentifierWithDisableRelogSwitch(
        const std::string& loggerIdentifier, bool isRelease, const std::string& logDirIdentifier,
        const std::string& destDictName, QANMacLogLevel defaultLevel,
        bool isDisableReLogAndUseStdOutput,
        const std::optional<std::string>& publicKey = std::nullopt);

    // Ends the process when the default logger was never set up.
    static std::shared_ptr<QANMacLog> sharedInstance();
    static std::shared_ptr<QANMacLog> loggerForIdentifier(const std::string& identifier);
    // An empty handler removes the current one.
    static void registerBypassHandler(QANMacLogBypassHandler handler);
    static void flushAllLogs();
    static std::vector<std::string> getAllLogFilesWithStartTime(double startTime, double endTime);
    // Library + "Logs" is the Logs folder; Caches + "" the Caches folder.
    static std::string buildLogPathWithBaseDirectory(QANMacLogBaseDirectory baseDirectory,
                                                     const std::string& subDirectory,
                                                     const std::string& destDictName,
                                                     const std::string& logDirIdentifier);
    // Asynchronous, on the registry queue.
    static void checkAndRecoverAllLogDirectories();
    // Once per defaults domain: removes the loggers' former folders under Caches after `delay`.
    static void cleanupOldCachesDirectoryIfNeeded(
        std::chrono::milliseconds delay = std::chrono::seconds(30));
    static std::string stringFromLogLevel(QANMacLogLevel level);

    QANMacLog(const std::string& loggerIdentifier, bool isRelease,
              const std::string& logDirIdentifier, const std::string& destDictName,
              QANMacLogLevel defaultLevel, bool isDisableReLogAndUseStdOutput = false,
              const std::optional<std::string>& publicKey = std::nullopt);
    ~QANMacLog();
    QANMacLog(const QANMacLog&) = delete;
    QANMacLog& operator=(const QANMacLog&) = delete;

    // A null format writes nothing. Tag, file and function may be null.
    void log(QANMacLogLevel level, const char* tag, const char* file, const char* func,
             int32_t line, const char* format, ...);
    // A missing message is written as "(nil)".
    void log(QANMacLogLevel level, const char* tag, const char* file, const char* func,
             int32_t line, const std::optional<std::string>& msg);
    void vlog(QANMacLogLevel level, const char* tag, const char* file, const char* func,
              int32_t line, const char* format, va_list args);
    void flushLog(bool isSync);
    void ensureLogDirectoryExists();

    const std::string& loggerIdentifier() const { return loggerIdentifier_; }
    bool isRelease() const { return isRelease_; }
    const std::string& logDirIdentifier() const { return logDirIdentifier_; }
    const std::string& destDictName() const { return destDictName_; }
    QANMacLogLevel defaultLevel() const { return defaultLevel_; }
    bool isDisableReLogAndUseStdOutput() const { return isDisableReLogAndUseStdOutput_; }
    const std::optional<std::string>& publicKey() const { return publicKey_; }
    const std::string& logPath() const { return logPath_; }
    const std::shared_ptr<GHOSLogger>& logger() const { return logger_; }

  private:
    void initLogger();

    std::string loggerIdentifier_;
    bool isRelease_;
    std::string logDirIdentifier_;
    std::string destDictName_;
    QANMacLogLevel defaultLevel_;
    bool isDisableReLogAndUseStdOutput_;
    std::optional<std::string> publicKey_;
    std::string logPath_;
    std::shared_ptr<GHOSLogger> logger_;
};
