#include "StorvanePackages/QANApkPackage.h"

#include <algorithm>

#include "InstallRecordList.h"
#include "QANMacLog/QANMacLogC.h"

#define PACKAGE_LOG(level, ...) \
    QANMacLogC_Logf(level, "QANApkPackage", __FILE__, __func__, __LINE__, __VA_ARGS__)

QANApkPackage& QANApkPackage::shared() {
    static QANApkPackage instance;
    return instance;
}

std::vector<InstallApkInfo> QANApkPackage::installedApps() const {
    std::lock_guard lock(mutex_);
    return apps_;
}

std::vector<InstallApkInfo> QANApkPackage::installedAppsExcludingApplet() const {
    std::vector<InstallApkInfo> apps = installedApps();
    std::erase_if(apps, [](const InstallApkInfo& app) { return app.isMiniGameApp(); });
    return apps;
}

std::optional<InstallApkInfo> QANApkPackage::getInstallApkInfoForPkgName(
    const std::string& pkgName) const {
    if (pkgName.empty()) {
        PACKAGE_LOG(4, "[getInstallApkInfoForPkgName] pkgName为空");
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    return storvane::packages::findRecord(apps_, pkgName);
}

void QANApkPackage::updateApkInfo(const InstallApkInfo& info) {
    if (info.pkgName.empty()) {
        PACKAGE_LOG(4, "[updateApkInfo] pkgName为空");
        return;
    }
    std::lock_guard lock(mutex_);
    storvane::packages::replaceOrAppend(apps_, info);
}

std::vector<InstallApkInfo> QANApkPackage::getRecentAppsInEngineFromInstalledMaps(
    long limit) const {
    std::vector<InstallApkInfo> apps = installedApps();
    std::erase_if(apps, [](const InstallApkInfo& app) { return !app.isInstallInEngine; });
    std::stable_sort(apps.begin(), apps.end(),
                     [](const InstallApkInfo& a, const InstallApkInfo& b) {
                         return a.lastOpenTimestamp > b.lastOpenTimestamp;
                     });
    if (limit > 0 && apps.size() > static_cast<std::size_t>(limit)) apps.resize(limit);
    return apps;
}

bool QANApkPackage::openApp(const std::string& pkgName) {
    PACKAGE_LOG(3, "[openApp] 快捷方式启动尚未提供, pkgName=%@", pkgName.c_str());
    return false;
}
