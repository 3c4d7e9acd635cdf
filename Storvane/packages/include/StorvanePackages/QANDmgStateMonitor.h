#pragma once
// The app bundles in the applications folder: every bundle found by the initial scan of the
// folder and one level below it.
//
//   auto& monitor = QANDmgStateMonitor::sharedMonitor();   // the scan starts in the background
//   if (monitor.isLoadCompleted()) {
//       for (const AppInfo& app : monitor.getInstalledApps()) ...
//   }
//
// This is the listing part of the monitor; watching the folder for changes comes with the
// packages subsystem. Any thread may call.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct AppInfo {
    std::string bundleId;
    std::string appName;  // CFBundleName, else CFBundleDisplayName, else "Unknown"
    std::string version;  // CFBundleShortVersionString, else "Unknown"
    std::string appPath;
    int64_t eventType = 0;  // 0 new install, 1 update, 2 removal
    int64_t gameType = 0;
    int64_t parentCateId = 0;
};

class QANDmgStateMonitor {
  public:
    // Watches paths::applications(); the first call starts the initial scan on a background
    // thread.
    static QANDmgStateMonitor& sharedMonitor();

    explicit QANDmgStateMonitor(std::filesystem::path folder);
    QANDmgStateMonitor(const QANDmgStateMonitor&) = delete;
    QANDmgStateMonitor& operator=(const QANDmgStateMonitor&) = delete;

    // Scans the folder and one level below it for ".app" bundles, replaces the known apps and
    // marks the load completed. Runs on the caller's thread.
    void loadInstalledApps();

    std::vector<AppInfo> getInstalledApps() const;
    std::optional<AppInfo> getAppInfoWithBundleId(const std::string& bundleId) const;
    bool isLoadCompleted() const { return loadCompleted_.load(); }

    // A bundle's record from its Info.plist; nothing without a bundle identifier.
    static std::optional<AppInfo> parseAppBundle(const std::filesystem::path& bundle);

  private:
    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    std::map<std::string, AppInfo> installedApps_;
    std::atomic<bool> loadCompleted_{false};
};
