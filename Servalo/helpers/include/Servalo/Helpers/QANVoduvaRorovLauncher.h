#pragma once
// Keeps the health agent "Vitrane" running exactly when the user wants the health status
// shown, the agent is not suspended and the product is not in promotion mode; every decision
// not to run it also ends the leftover screenshot programs.
//
//   auto& launcher = servalo::helpers::QANVoduvaRorovLauncher::sharedLauncher(environment);
//   launcher.start();
//
// The agent's desired state is read afresh from the public store at every event; decisions
// run on the main queue.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "Servalo/Helpers/Subscription.h"
#include "Servalo/PublicKeyValueStore.h"

namespace servalo::helpers {

inline constexpr const char* QANSettingsChangedNotification = "QANSettingsChangedNotification";
inline constexpr const char* QANVoduvaRorovRequestsRelaunchNotification =
    "QANVoduvaRorovRequestsRelaunchNotification";
inline constexpr const char* kVitraneSuspendedKey = "vitraneSuspendedUntilStoreLaunch";
inline constexpr const char* kPromotionModeKey = "is_promotion_mode";
inline constexpr const char* kVitraneUpgradeRelaunchPendingKey = "vitraneUpgradeRelaunchPending";
inline constexpr const char* kMarketAppBundlePathKey = "marketAppBundlePath";
inline constexpr const char* kPackageSettingsKey = "packageSettings";
inline constexpr const char* kAgentBundleInStore = "Contents/MacOS/Vitrane.app";

// "packageSettings" -> "global" -> "showComputerHealthStatusKey": true only for a non-zero
// number; anything else (missing, text, another shape) is false.
bool preferOnFrom(const nlohmann::json& packageSettings);
// The public store keeps "packageSettings" as JSON text; null when missing or unreadable.
nlohmann::json packageSettingsFrom(PublicKeyValueStore& store);

class QANVoduvaRorovLauncher {
  public:
    struct Environment {
        PublicKeyValueStore* store = nullptr;
        // The "packageSettings" dictionary, or null when missing.
        std::function<nlohmann::json()> packageSettings;
        std::vector<std::filesystem::path> storeBundles;
        std::function<std::vector<pid_t>()> runningAgents;
        std::function<std::vector<pid_t>()> runningScreenshotPrograms;
        // Opens the agent bundle hidden; the pid, or -1 with the reason.
        std::function<pid_t(const std::filesystem::path& agentBundle, std::string* error)> open;
        // A polite end request; false when it was refused.
        std::function<bool(pid_t pid)> terminate;
        std::function<void(pid_t pid)> forceTerminate;
        std::function<void(std::function<void()>)> onMain;
        std::function<void(std::chrono::milliseconds, std::function<void()>)> afterOnMain;
        std::function<Subscription(const char* name,
                                   std::function<void(const std::string& userInfo)>)>
            observe;
    };

    static QANVoduvaRorovLauncher& sharedLauncher(Environment environment);
    explicit QANVoduvaRorovLauncher(Environment environment);

    void start();

    void handleSettingsChanged();
    void handleMainAppBundlePathUpdated(const std::string& userInfo);
    void handleScreenIsUnlocked();
    void handleVoduvaRorovRequestsRelaunch(const std::string& userInfo);

    void syncRunningStateWithUserPreference();
    void syncRunningStateIgnoringSuspend();
    void launchVoduvaRorovIfNeeded();
    void terminateVoduvaRorovIfRunning();
    std::optional<std::filesystem::path> voduvaRorovURL() const;

  private:
    void launchHealthIfUpgradePending();
    void sync(bool honourSuspension);
    bool preferOn() const;
    bool flag(const char* key) const;

    Environment env_;
    bool pendingRelaunch_ = false;  // main queue only
    std::vector<Subscription> observers_;
};

}  // namespace servalo::helpers
