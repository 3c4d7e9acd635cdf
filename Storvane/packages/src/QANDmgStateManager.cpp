#include "StorvanePackages/QANDmgStateManager.h"

#include <string_view>

#include "InstallRecordList.h"
#include "QANMacLog/QANMacLogC.h"

QANDmgStateManager& QANDmgStateManager::shared() {
    static QANDmgStateManager instance;
    return instance;
}

bool QANDmgStateManager::isMacApp(const std::string& pkgName) const {
    if (std::string_view(pkgName).starts_with(kPackagePrefix)) return true;
    std::optional<InstallApkInfo> info = getApkInfo(pkgName);
    return info && info->isMacNativeApp();
}

std::vector<InstallApkInfo> QANDmgStateManager::installedApps() const {
    std::lock_guard lock(mutex_);
    std::vector<InstallApkInfo> installed;
    for (const InstallApkInfo& app : apps_) {
        if (app.isInstallInEngine) installed.push_back(app);
    }
    return installed;
}

std::optional<InstallApkInfo> QANDmgStateManager::getApkInfo(const std::string& pkgName) const {
    std::lock_guard lock(mutex_);
    return storvane::packages::findRecord(apps_, pkgName);
}

std::optional<InstallApkInfo> QANDmgStateManager::getInstallApkInfoForPkgName(
    const std::string& pkgName) const {
    if (pkgName.empty()) {
        QANMacLogC_Logf(4, "QANDmgStateManager", __FILE__, __func__, __LINE__,
                        "[getInstallApkInfoForPkgName] pkgName为空");
        return std::nullopt;
    }
    return getApkInfo(pkgName);
}

void QANDmgStateManager::updateApkInfo(const InstallApkInfo& info) {
    if (info.pkgName.empty()) return;
    std::lock_guard lock(mutex_);
    storvane::packages::replaceOrAppend(apps_, info);
}
