#include "GHOS_Diagnose/GHOSLoggerConfig.h"
#include "qan/paths/paths.h"

std::shared_ptr<GHOSLoggerConfig> GHOSLoggerConfig::defaultConfig() {
    return std::make_shared<GHOSLoggerConfig>();
}

std::shared_ptr<GHOSLoggerConfig> GHOSLoggerConfig::configWithLogPath(
    const std::string& logPath, const std::string& logPrefix, int64_t defaultLevel,
    const std::optional<std::string>& publicKey) {
    if (logPath.empty()) return nullptr;
    auto config = defaultConfig();
    config->logPath = logPath;
    config->defaultLogLevel = defaultLevel;
    config->publicKey = publicKey;
    if (!logPrefix.empty()) config->logFilePrefix = logPrefix;
    return config;
}

std::string GHOSLoggerConfig::defaultLogPath() {
    return (qan::paths::library() / "Caches" / "GHOSLog").string();
}
