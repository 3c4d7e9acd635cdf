#pragma once
// The logger contract the log-diagnosis SDK depends on.
//
//   GHLoggingIMPProtocol& logger = *GHOSLoggerProxy::defaultProxy().logger();
//   logger.log(2, "GHDiagnose", __FILE__, __func__, __LINE__, "uploaded %d files", n);
//   if (auto folder = logger.getLogFolderPath()) addUploadFolder(*folder);
//
// The optional operations answer none / false / do nothing when an implementation lacks them.
// Formats take printf directives plus `%@`, which reads a `const char*`.

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using TalonLogLevel = int64_t;

class GHLoggingIMPProtocol {
  public:
    virtual ~GHLoggingIMPProtocol() = default;

    // A missing message (none) writes nothing.
    virtual void log(TalonLogLevel level, const char* tag, const char* file, const char* func,
                     int32_t line, const std::optional<std::string>& msg) = 0;
    // A null format writes nothing.
    void log(TalonLogLevel level, const char* tag, const char* file, const char* func, int32_t line,
             const char* format, ...);
    virtual void vlog(TalonLogLevel level, const char* tag, const char* file, const char* func,
                      int32_t line, const char* format, va_list args) = 0;
    virtual bool isColorState() = 0;
    virtual void resetColorLevel() = 0;
    virtual void setLogLevel(TalonLogLevel level) = 0;
    virtual void setLogLevel(TalonLogLevel level, int64_t endTimestamp) = 0;
    // None when no file matches.
    virtual std::optional<std::vector<std::string>> getPeroidLogFilesWithStartTime(
        double startTime, double endTime) = 0;
    virtual void flushLog(bool isSync) = 0;

    virtual std::optional<std::vector<std::string>> getPeroidLogFilesWithStartTime(
        double startTime, double endTime, uint64_t sizeLimit);
    virtual std::optional<std::string> getLogFolderPath();
    virtual std::optional<std::string> getLogEncryptPublicKey();
    virtual void setMaxLogAliveTime(int64_t seconds);
    virtual void setMaxTotalLogFileSize(uint64_t bytes);
    virtual void setConsoleLogEnabled(bool enabled);
    virtual std::shared_ptr<GHLoggingIMPProtocol> createSubLoggerInstanceWithLogPrefix(
        const std::string& prefix, const std::string& logPath, TalonLogLevel defaultLevel);
};

// Declares every operation of the contract as an override, inside an implementing class.
#define GH_LOGGING_IMP_OVERRIDES                                                           \
    using GHLoggingIMPProtocol::log;                                                       \
    void log(TalonLogLevel level, const char* tag, const char* file, const char* func,     \
             int32_t line, const std::optional<std::string>& msg) override;                \
    void vlog(TalonLogLevel level, const char* tag, const char* file, const char* func,    \
              int32_t line, const char* format, va_list args) override;                    \
    bool isColorState() override;                                                          \
    void resetColorLevel() override;                                                       \
    void setLogLevel(TalonLogLevel level) override;                                        \
    void setLogLevel(TalonLogLevel level, int64_t endTimestamp) override;                  \
    std::optional<std::vector<std::string>> getPeroidLogFilesWithStartTime(                \
        double startTime, double endTime) override;                                        \
    void flushLog(bool isSync) override;                                                   \
    std::optional<std::vector<std::string>> getPeroidLogFilesWithStartTime(                \
        double startTime, double endTime, uint64_t sizeLimit) override;                    \
    std::optional<std::string> getLogFolderPath() override;                                \
    std::optional<std::string> getLogEncryptPublicKey() override;                          \
    void setMaxLogAliveTime(int64_t seconds) override;                                     \
    void setMaxTotalLogFileSize(uint64_t bytes) override;                                  \
    void setConsoleLogEnabled(bool enabled) override;                                      \
    std::shared_ptr<GHLoggingIMPProtocol> createSubLoggerInstanceWithLogPrefix(            \
        const std::string& prefix, const std::string& logPath, TalonLogLevel defaultLevel) \
        override
