#pragma once
// The remote configuration of Android apps: fetched for a list of packages with one backend
// command, stored in the per-package settings for every program, kept decoded in memory, and
// asked per package (aspect ratio, resolution, rotation, screen size, fake camera).
//
//   QANAppConfigManager::sharedInstance().getConfigFromHTTP({"com.example.game"},
//       [](bool ok) { proceed(ok); });                  // once, on the main queue
//   auto ratio = QANAppConfigManager::sharedInstance()
//                    .recommendAspectRatioForPackage("com.example.game");   // "16:9"
//
// With the global setting "use_local_app_config" on, "<Application Support>/com.velmora.qanmac/
// <package>.json" is preferred over the backend's documents.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KestromEnv/QANAppConfigJSON.h"
#include "KestromEnv/QANConfigFile.h"
#include "qan/dispatch/queue.h"
#include "qan/error/qan_error.h"

class QANSettingsImpl;

class QANAppConfigManager {
  public:
    static constexpr const char* kApiName = "qanmac_get_prismel_conf";
    static constexpr const char* kConfigFileKey = "configfile";
    static constexpr const char* kAppConfigJsonKey = "appconfigjson";
    static constexpr const char* kUseLocalConfigKey = "use_local_app_config";
    static constexpr float kDefaultScreenDimension = 7.17F;

    using Completion = std::function<void(bool success)>;
    // Sends the JSON command (API kApiName, version 3) and answers once with the response
    // object and its headers, or with an error.
    using CommandSender = std::function<void(
        const nlohmann::json& body,
        std::function<void(const nlohmann::json& response, const nlohmann::json& headers)> success,
        std::function<void(const QANError& error)> failure)>;

    // Every empty member takes the running program's.
    struct Environment {
        CommandSender send;
        std::function<int64_t()> requestTimeoutSec;  // remote configuration, default 3
        std::function<nlohmann::json()> envInfo;     // QANEnvInfo::getDefaultInfo
        QANSettingsImpl* settings = nullptr;
        qan::dispatch::Queue* mainQueue = nullptr;
        // Runs the task on the main queue after the delay.
        std::function<void(std::chrono::seconds, std::function<void()>)> after;
        std::filesystem::path applicationSupport;  // the user's Application Support folder
    };

    static QANAppConfigManager& sharedInstance();
    explicit QANAppConfigManager(Environment environment);

    void getConfigFromHTTP(const std::vector<std::string>& packageNames, Completion complete);
    void sendConfigRequest(const std::vector<std::string>& packageNames, Completion complete);
    void handleConfigResponse(const nlohmann::json& response,
                              const std::vector<std::string>& packageNames);
    void saveConfigFile(const nlohmann::json& document, const std::string& packageName);
    void saveAppConfigJson(const nlohmann::json& document, const std::string& packageName);

    std::optional<QANConfigFile> configFileForPackageName(const std::string& packageName);
    std::optional<QANAppConfigJSON> appConfigForPackageName(const std::string& packageName);

    std::optional<std::string> recommendAspectRatioForPackage(const std::string& packageName);
    std::optional<int64_t> recommendResolutionIndexForPackage(const std::string& packageName);
    int32_t rotationForPackage(const std::string& packageName);
    std::vector<nlohmann::json> aspectRatioLabelsForPackage(const std::string& packageName);
    int64_t disableOrientationForPackage(const std::string& packageName);
    bool enableUseFakeCameraForPackage(const std::string& packageName);
    float screenDimensionForPackage(const std::string& packageName);

    static std::optional<nlohmann::json> getDictFromJsonFile(
        const std::optional<std::filesystem::path>& file);
    std::filesystem::path getMainBundleDir() const;
    void removeLoacalConfigCache(const std::string& packageName);

    nlohmann::json getRequestEnvInfo();

  private:
    template <class Record>
    std::optional<Record> recordForPackage(const std::string& packageName, const char* key,
                                           std::map<std::string, Record>& remote,
                                           std::map<std::string, Record>& local,
                                           const char* noCacheLine);
    template <class Record>
    void saveDocument(const nlohmann::json& document, const std::string& packageName,
                      const char* key, const char* logFormat, std::map<std::string, Record>& cache);
    bool useLocalConfig();
    QANSettingsImpl& settings();
    qan::dispatch::Queue& mainQueue();

    Environment env_;
    std::mutex requestMutex_;  // held while a request is started and its time-out scheduled
    // The caches are reached from the main queue and from install tasks on other queues.
    std::mutex cacheMutex_;
    std::map<std::string, QANConfigFile> configFileDict_;
    std::map<std::string, QANAppConfigJSON> appConfigJsonDict_;
    std::map<std::string, QANConfigFile> localConfigFileDict_;
    std::map<std::string, QANAppConfigJSON> localAppConfigJsonDict_;
};
