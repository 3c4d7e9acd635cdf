#pragma once
// One diagnosis logger: one relog instance (memory-mapped, compressed, optionally encrypted
// log files), a temporary raised "colour" level, listing of files for upload and clean-up of
// the log directory.
//
//   auto logger = std::make_shared<GHOSLogger>(GHOSLoggerConfig::configWithLogPath(dir, "QAN_x", 2,
//   "")); logger->log(2, "Tag", __FILE__, __func__, __LINE__, "hello %@", name);
//   logger->flushLog(true);
//   auto files = logger->getPeroidLogFilesWithStartTime(from, to);
//
// Every live logger needs its own prefix: releasing a prefix ends the shared instance.

#include <atomic>
#include <cstdint>
#include <memory>

#include "GHOS_Diagnose/GHLoggingIMPProtocol.h"
#include "GHOS_Diagnose/GHOSLoggerConfig.h"
#include "qan/notify/observer_token.h"

inline constexpr char kGHOSLogColorInfoKey[] = "GHOS_LOG_COLOR_INFO_KEY";
inline constexpr char kGHOSLogColorLevelKey[] = "GHOS_LOG_COLOR_LEVEL_KEY";
inline constexpr char kGHOSLogColorEndTimeKey[] = "GHOS_LOG_COLOR_ENDTIME_KEY";
inline constexpr char kGHOSPublicKeyHashFileName[] = "ghoslog_pubkey_hash.txt";

class GHOSLogger final : public GHLoggingIMPProtocol,
                         public std::enable_shared_from_this<GHOSLogger> {
  public:
    // A null configuration gives a logger without an instance that drops every record.
    explicit GHOSLogger(std::shared_ptr<GHOSLoggerConfig> config);
    ~GHOSLogger() override;
    GHOSLogger(const GHOSLogger&) = delete;
    GHOSLogger& operator=(const GHOSLogger&) = delete;

    // setMaxLogAliveTime also runs autoCleanOldMmapFiles a minute later, and
    // setMaxTotalLogFileSize runs autoCleanLogFiles a minute later.
    GH_LOGGING_IMP_OVERRIDES;

    std::optional<std::vector<std::string>> getPeroidLogWithDay(const std::string& day,
                                                                int beginHour, int endHour);

    // Keeps the newest files within `budget` bytes; nothing below 50 MiB.
    void autoCleanLogFiles(int64_t budget);
    // Deletes cache files of other prefixes whose age differs from now by more than `seconds`.
    void autoCleanOldMmapFiles(int64_t seconds);
    // Renames the newest cache file to the current prefix unless one has it already.
    bool updateMmapFilename();
    void onAppWillTerminate();

    const std::shared_ptr<GHOSLoggerConfig>& config() const { return config_; }
    uintptr_t relogInstancePtr() const { return relogInstancePtr_.load(); }
    uint64_t logIndex() const { return logIndex_.load(); }

  private:
    void initrelog();
    void writeToRelog(TalonLogLevel level, const char* tag, const char* file, const char* func,
                      int32_t line, const std::string& msg);
    uintptr_t enabledInstance(TalonLogLevel level) const;
    void releaseInstance();

    std::atomic<uint64_t> logIndex_{0};
    std::shared_ptr<GHOSLoggerConfig> config_;
    std::atomic<uintptr_t> relogInstancePtr_{0};
    qan::notify::ObserverToken terminateObserver_;
};
