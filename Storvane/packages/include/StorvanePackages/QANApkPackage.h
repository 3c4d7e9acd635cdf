#pragma once
// The installed-app orchestrator: the list of apps installed in the engines and as applets.
//
//   auto& package = QANApkPackage::shared();
//   if (auto info = package.getInstallApkInfoForPkgName("com.example.game")) use(*info);
//   for (const InstallApkInfo& app : package.getRecentAppsInEngineFromInstalledMaps(0)) ...
//
// This is the look-up part of the orchestrator: an in-memory list kept in order, most recently
// opened first. Installing, uninstalling and opening through shortcut bundles come with the
// packages subsystem; until then openApp() only logs. Any thread may call.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "StorvanePackages/InstallApkInfo.h"

class QANApkPackage {
  public:
    static QANApkPackage& shared();

    QANApkPackage() = default;
    QANApkPackage(const QANApkPackage&) = delete;
    QANApkPackage& operator=(const QANApkPackage&) = delete;

    // Copies, in list order.
    std::vector<InstallApkInfo> installedApps() const;
    std::vector<InstallApkInfo> installedAppsExcludingApplet() const;
    // An empty name logs an error and answers nothing.
    std::optional<InstallApkInfo> getInstallApkInfoForPkgName(const std::string& pkgName) const;
    // Replaces the app's entry (appended when new). A record without a package name is refused.
    void updateApkInfo(const InstallApkInfo& info);
    // The first `limit` apps installed in an engine, most recently opened first; all of them
    // for a limit of 0 or less.
    std::vector<InstallApkInfo> getRecentAppsInEngineFromInstalledMaps(long limit) const;
    // Opening through the shortcut bundle is not built yet: logs and answers false.
    bool openApp(const std::string& pkgName);

  private:
    mutable std::mutex mutex_;
    std::vector<InstallApkInfo> apps_;
};
