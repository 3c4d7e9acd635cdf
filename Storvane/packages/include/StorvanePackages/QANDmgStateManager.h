#pragma once
// Which native apps (delivered as disk images or zips) the store installed or found installed.
//
//   auto& dmg = QANDmgStateManager::shared();
//   if (auto info = dmg.getInstallApkInfoForPkgName("com.velmora.macgame.com.example.Tool")) ...
//
// This is the look-up part: an in-memory list, most recently opened first. Persistence, the
// disk re-check, opening and installing come with the packages subsystem. Any thread may call.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "StorvanePackages/InstallApkInfo.h"

class QANDmgStateManager {
  public:
    static constexpr const char* kPackagePrefix = "com.velmora.macgame.";

    static QANDmgStateManager& shared();

    QANDmgStateManager() = default;
    QANDmgStateManager(const QANDmgStateManager&) = delete;
    QANDmgStateManager& operator=(const QANDmgStateManager&) = delete;

    // True when the name has the native-app prefix or its listed record is a native app.
    bool isMacApp(const std::string& pkgName) const;
    // The listed records present on this machine.
    std::vector<InstallApkInfo> installedApps() const;
    // The first listed record with that package name.
    std::optional<InstallApkInfo> getApkInfo(const std::string& pkgName) const;
    // The same; an empty name logs an error and answers nothing.
    std::optional<InstallApkInfo> getInstallApkInfoForPkgName(const std::string& pkgName) const;
    // Replaces the listed record with the same package name in place, else appends.
    void updateApkInfo(const InstallApkInfo& info);

  private:
    mutable std::mutex mutex_;
    std::vector<InstallApkInfo> apps_;
};
