#pragma once
// The installed-app orchestrator: the list of apps installed in the engines and as applets.
//
//   auto& package = QANApkPackage::shared();
//   if (auto info = package.getInstallApkInfoForPkgName("com.example.game")) use(*info);
//   for (const InstallApkInfo& app : package.getRecentAppsInEngineFromInstalledMaps(0)) ...
//
// This is the look-up part of the orchestrator: an in-memory list kept in order, most recently
// opened first, kept in step with what the engines report (installed, uninstalled, their
// whole lists). Persisting the list, shortcut bundles, installing, uninstalling and opening
// come with the packages subsystem; until then those calls log and answer as if nothing was
// to be done. Any thread may call.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "StorvanePackages/InstallApkInfo.h"
#include "qan/error/qan_error.h"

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
    // The path of the app's shortcut bundle; empty while shortcut bundles are not built.
    std::string appShotcutPathForApkInfo(const InstallApkInfo& info) const;

    using EngineInfo = std::map<std::string, std::string>;
    using Completion = std::function<void(const std::optional<InstallApkInfo>& info, int64_t code,
                                          const std::string& message)>;

    // Start-up steps of the store; they log until the packages subsystem keeps the list.
    void loadInstalledAppsData();
    void upgradePackage();
    void flushPendingUninstallsIfNeeded();

    // An engine's install result (game type 1 Android, 23 Windows). On success the record is
    // marked installed in the engine; a Windows app unknown to the store is made from `info`
    // ("appName" or "name" as its name). On an error the record's install status is "failed"
    // with the error's code. Without a record and without engine data it logs and stops.
    void updateEngineInstalledApp(const std::string& pkgName, const std::optional<EngineInfo>& info,
                                  const std::optional<QANError>& error, int64_t gameType);
    // An uninstall done inside the engine: the record leaves the list.
    void updateEngineUninstallApp(const std::string& pkgName, const std::string& callingPkgName,
                                  int64_t gameType);
    // The engine's whole list ("pkgName", "appName", "versionCode", "versionName" per app):
    // apps it lists are marked installed in it (added when new), apps of that engine it no
    // longer lists leave the list. Anything but an array counts as an empty list.
    void updateInstalledInEngineStatus(const nlohmann::json& apps, int64_t gameType);
    // Whether the store itself just worked on that app's shortcut (so its deletion is ours).
    bool shouldIgnoreShortcutUninstallForPkgName(const std::string& pkgName) const;
    void uninstallApp(const std::string& pkgName, bool isRemovedFromQandor, Completion completion);
    void openAppIfNeededInstallShortcut(const std::string& pkgName,
                                        const std::optional<InstallApkInfo>& installInfo,
                                        const std::optional<EngineInfo>& engineInfo,
                                        int64_t gameType, bool isFromEngineRequest);

    // Empties the list (fixtures reset what they change).
    void reset();

  private:
    mutable std::mutex mutex_;
    std::vector<InstallApkInfo> apps_;
};
