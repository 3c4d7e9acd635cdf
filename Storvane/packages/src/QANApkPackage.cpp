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

std::string QANApkPackage::appShotcutPathForApkInfo(const InstallApkInfo&) const { return {}; }

void QANApkPackage::loadInstalledAppsData() {
    PACKAGE_LOG(2, "[loadInstalledAppsData] 已安装列表暂不持久化, 当前 %zu 个",
                installedApps().size());
}

void QANApkPackage::upgradePackage() {
    PACKAGE_LOG(2, "[upgradePackage] 快捷方式模板升级尚未提供");
}

void QANApkPackage::flushPendingUninstallsIfNeeded() {
    PACKAGE_LOG(2, "[flushPendingUninstallsIfNeeded] 待卸载记录尚未提供");
}

void QANApkPackage::updateEngineInstalledApp(const std::string& pkgName,
                                             const std::optional<EngineInfo>& info,
                                             const std::optional<QANError>& error,
                                             int64_t gameType) {
    std::lock_guard lock(mutex_);
    std::optional<InstallApkInfo> record = storvane::packages::findRecord(apps_, pkgName);
    if (!record && !info) {
        PACKAGE_LOG(3, "[updateEngineInstalledApp] 无安装记录也无引擎信息, pkgName=%@",
                    pkgName.c_str());
        return;
    }
    if (!record) {
        record = InstallApkInfo();
        record->pkgName = pkgName;
        record->gameType = gameType;
        for (const char* key : {"appName", "name"}) {
            const auto found = info->find(key);
            if (found != info->end() && !found->second.empty()) {
                record->name = found->second;
                break;
            }
        }
    }
    if (error) {
        record->installStatus = InstallApkInfo::kInstallFailed;
        record->lastErrorCode = error->code;
        record->lastErrorMessage = error->message;
        PACKAGE_LOG(3, "[updateEngineInstalledApp] 引擎安装失败, pkgName=%@, code=%lld",
                    pkgName.c_str(), static_cast<long long>(error->code));
    } else {
        record->installStatus = InstallApkInfo::kInstalled;
        record->isInstallInEngine = true;
        record->installTimestamp = InstallApkInfo::currentBeijingTimestamp();
        PACKAGE_LOG(2, "[updateEngineInstalledApp] 引擎安装完成, pkgName=%@", pkgName.c_str());
    }
    storvane::packages::replaceOrAppend(apps_, *record);
}

void QANApkPackage::updateEngineUninstallApp(const std::string& pkgName,
                                             const std::string& callingPkgName, int64_t gameType) {
    std::lock_guard lock(mutex_);
    const auto before = apps_.size();
    std::erase_if(apps_, [&](const InstallApkInfo& app) { return app.pkgName == pkgName; });
    if (apps_.size() == before) {
        PACKAGE_LOG(3, "updateEngineUninstallApp: 未找到应用信息, pkgName=%@, gameType=%ld",
                    pkgName.c_str(), static_cast<long>(gameType));
        return;
    }
    PACKAGE_LOG(2, "updateEngineUninstallApp: pkgName=%@, callingPackageName=%@", pkgName.c_str(),
                callingPkgName.c_str());
}

void QANApkPackage::updateInstalledInEngineStatus(const nlohmann::json& apps, int64_t gameType) {
    const bool exeEngine = gameType == 23;
    std::vector<InstallApkInfo> reported;
    if (apps.is_array()) {
        for (const nlohmann::json& app : apps) {
            if (!app.is_object()) continue;
            const std::string pkgName = app.value("pkgName", app.value("packageName", ""));
            if (pkgName.empty()) continue;
            InstallApkInfo info;
            info.pkgName = pkgName;
            info.name = app.value("appName", "");
            const auto versionCode = app.find("versionCode");
            if (versionCode != app.end()) {
                info.versionCode = versionCode->is_string() ? versionCode->get<std::string>()
                                                            : versionCode->dump();
            }
            info.versionName = app.value("versionName", "");
            info.gameType = gameType;
            reported.push_back(std::move(info));
        }
    }
    std::lock_guard lock(mutex_);
    std::erase_if(apps_, [&](const InstallApkInfo& app) {
        if (app.isExeApp() != exeEngine || app.isMiniGameApp() || app.isMacNativeApp()) {
            return false;
        }
        return !storvane::packages::findRecord(reported, app.pkgName);
    });
    for (InstallApkInfo& info : reported) {
        std::optional<InstallApkInfo> existing =
            storvane::packages::findRecord(apps_, info.pkgName);
        InstallApkInfo merged = existing.value_or(info);
        merged.isInstallInEngine = true;
        merged.installStatus = InstallApkInfo::kInstalled;
        if (merged.name.empty()) merged.name = info.name;
        merged.versionCode = info.versionCode;
        merged.versionName = info.versionName;
        storvane::packages::replaceOrAppend(apps_, merged);
    }
    PACKAGE_LOG(2, "[updateInstalledInEngineStatus] gameType=%ld 引擎列表 %zu 个",
                static_cast<long>(gameType), reported.size());
}

bool QANApkPackage::shouldIgnoreShortcutUninstallForPkgName(const std::string& pkgName) const {
    std::lock_guard lock(mutex_);
    const std::optional<InstallApkInfo> record = storvane::packages::findRecord(apps_, pkgName);
    return record && (record->installStatus == InstallApkInfo::kInstallBegun ||
                      record->installStatus == InstallApkInfo::kInstalling);
}

void QANApkPackage::uninstallApp(const std::string& pkgName, bool isRemovedFromQandor,
                                 Completion completion) {
    PACKAGE_LOG(3, "[uninstallApp] 卸载尚未提供, pkgName=%@, isRemovedFromQandor=%d",
                pkgName.c_str(), isRemovedFromQandor ? 1 : 0);
    if (completion) completion(getInstallApkInfoForPkgName(pkgName), -1, "uninstall not built");
}

void QANApkPackage::openAppIfNeededInstallShortcut(const std::string& pkgName,
                                                   const std::optional<InstallApkInfo>& installInfo,
                                                   const std::optional<EngineInfo>& engineInfo,
                                                   int64_t gameType, bool isFromEngineRequest) {
    PACKAGE_LOG(3,
                "[openAppIfNeededInstallShortcut] 快捷方式启动尚未提供, pkgName=%@, gameType=%ld, "
                "engineInfo=%zu, fromEngine=%d, record=%d",
                pkgName.c_str(), static_cast<long>(gameType), engineInfo ? engineInfo->size() : 0,
                isFromEngineRequest ? 1 : 0, installInfo ? 1 : 0);
}

void QANApkPackage::reset() {
    std::lock_guard lock(mutex_);
    apps_.clear();
}
