#pragma once
// The hard environment check at launch: the backend's rules decide whether this machine may
// run the store ("qanmac_device_hard_check").
//
//   QANEnvironmentCheckManager::sharedManager().performAppLaunchHardCheckWithCompletion(
//       [](bool passed) { if (passed) checkIfAppNeedsUpdate(); });
//
// The check passes when the backend allows the CPU and the system version. A backend that
// refuses the command fails it; a check that cannot be made (no network, an answer that cannot
// be read) lets the launch go on. The completion runs once, on the main queue.

#include <functional>

#include <nlohmann/json.hpp>

class QANMacHttp;

class QANEnvironmentCheckManager {
  public:
    using Completion = std::function<void(bool passed)>;

    static QANEnvironmentCheckManager& sharedManager();

    // Sends through `client` with `envInfo` as the environment; empty members take the
    // program's shared client and its environment information.
    explicit QANEnvironmentCheckManager(QANMacHttp* client = nullptr,
                                        std::function<nlohmann::json()> envInfo = {})
        : client_(client), envInfo_(std::move(envInfo)) {}

    void performAppLaunchHardCheckWithCompletion(Completion completion);
    // The decision on the command's answer object.
    static bool passesHardCheck(const nlohmann::json& answer);

  private:
    QANMacHttp* client_;
    std::function<nlohmann::json()> envInfo_;
};
