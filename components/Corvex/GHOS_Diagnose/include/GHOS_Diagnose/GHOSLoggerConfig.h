#pragma once
// Settings of one diagnosis logger.
//
//   auto config = GHOSLoggerConfig::configWithLogPath(dir, "QAN_main", 2, "");
//   if (!config) return;  // an empty path gives no configuration
//   auto logger = std::make_shared<GHOSLogger>(config);

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class GHOSLoggerConfig {
  public:
    static std::shared_ptr<GHOSLoggerConfig> defaultConfig();
    // Null for an empty path; an empty prefix keeps "GHOSLog".
    static std::shared_ptr<GHOSLoggerConfig> configWithLogPath(
        const std::string& logPath, const std::string& logPrefix, int64_t defaultLevel,
        const std::optional<std::string>& publicKey);
    // The Library folder followed by "/Caches/GHOSLog".
    static std::string defaultLogPath();

    bool enableConsoleLog = false;
    bool isLogFilePrefixChanged = false;
    std::string logPath = defaultLogPath();
    int64_t defaultLogLevel = 4;
    std::optional<std::string> publicKey;
    std::string logFilePrefix = "GHOSLog";
};
