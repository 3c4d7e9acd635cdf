#pragma once
// Fetches the backend's per-app configuration of the apps recently used in the engines.
//
//   FetchAppConfigTask task(FetchAppConfigTask::generateId());
//   task.executeTaskWithCompletion([](bool ok, const std::optional<std::string>& error) { ... });
//
// The completion runs once, wherever the configuration manager answers (the main queue), with
// the request's success and no error text.

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QANApkPackage;

class FetchAppConfigTask {
  public:
    using Completion = std::function<void(bool success, const std::optional<std::string>& error)>;
    // Asks the backend for the configuration of these packages; answers once.
    using ConfigFetcher = std::function<void(const std::vector<std::string>& packageNames,
                                             std::function<void(bool success)> complete)>;

    static constexpr int kTaskType = 9;

    // A new UUID text.
    static std::string generateId();

    // Empty members take the shared installed-app list and QANAppConfigManager.
    struct Environment {
        QANApkPackage* package = nullptr;
        ConfigFetcher fetchConfig;
    };

    explicit FetchAppConfigTask(std::string identifier);
    FetchAppConfigTask(std::string identifier, Environment environment);

    const std::string& taskIdentifier() const { return identifier_; }
    int getTaskType() const { return kTaskType; }
    void executeTaskWithCompletion(Completion completion);

  private:
    std::string identifier_;
    Environment env_;
};
