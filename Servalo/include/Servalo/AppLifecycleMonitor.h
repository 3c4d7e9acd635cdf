#pragma once
// Watches the store's launches and ends: starts it again after a restart it asked for, counts
// ends that came too early as crashes, and after repeated crashes puts the saved previous
// bundle back and tells the store's updater to skip the crashed build.
//
//   servalo::AppLifecycleMonitor monitor(environment);
//   monitor.startMonitoring();
//   monitor.applicationDidLaunch(pid);     // the store registered, or the service started it
//
// Launches and ends are handled on the thread the environment's `onMain` runs tasks on.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <sys/types.h>

#include "Servalo/PublicKeyValueStore.h"

namespace servalo {

inline constexpr const char* kAppDidLaunchFlagKey = "appDidLaunchFlag";
inline constexpr const char* kCrashCountRecordKey = "crashCountRecord";
inline constexpr const char* kMarketBundleVersionKey = "marketBundleVersion";
inline constexpr const char* kRollbackMarketFlagKey = "rollbackMarketFlag";
inline constexpr const char* kSkipCheckForUpdateMarketBundleVersionKey =
    "skipCheckForUpdateMarketBundleVersion";

class AppLifecycleMonitor {
  public:
    using Task = std::function<void()>;

    struct Environment {
        PublicKeyValueStore* store = nullptr;
        std::filesystem::path rollbackFolder;
        std::filesystem::path applicationsFolder;
        std::function<bool()> isStoreRunning;
        std::function<void()> launchStore;  // a normal, visible start
        std::function<void(Task)> onMain;
        std::function<void(Task)> afterOneSecondOnMain;
        std::function<void(pid_t pid, std::function<void(pid_t)> ended)> watchExit;
        // The restart the store asked for ("restartAppStore"), kept by the update manager.
        std::function<bool()> needRestartMarket;
        std::function<void()> clearNeedRestartMarket;
        bool debugBuild = false;
    };

    explicit AppLifecycleMonitor(Environment environment);
    ~AppLifecycleMonitor();

    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const;
    void applicationDidLaunch(pid_t pid);
    void applicationDidTerminate(pid_t pid);
    void handleMarketTerminate();
    void handleMarketLaunch();
    std::optional<std::filesystem::path> findRollbackAppFilePath() const;

  private:
    void rollBack();

    Environment env_;
    mutable std::mutex mutex_;
    bool isMonitoring_ = false;
    std::set<pid_t> running_;
};

}  // namespace servalo
