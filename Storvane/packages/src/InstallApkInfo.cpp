#include "StorvanePackages/InstallApkInfo.h"

#include <chrono>
#include <string_view>

namespace {

constexpr std::string_view kExePrefix = "com.velmora.macexe.";
constexpr std::string_view kMacGamePrefix = "com.velmora.macgame.";
constexpr std::string_view kAppletPrefix = "nv";

bool startsWith(std::string_view text, std::string_view prefix) {
    return !text.empty() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

void QANAppletExtendInfo::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    list.add("gameId", gameId);
    list.add("nvAppId", nvAppId);
    list.add("scene", scene);
}

void QANInstallExtendInfo::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    list.add("installFrom", installFrom);
    list.add("fromAppName", fromAppName);
}

void InstallApkInfo::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    list.add("pkgName", pkgName);
    list.add("name", name);
    list.add("shortcutAppName", shortcutAppName);
    list.add("iconUrl", iconUrl);
    list.add("iconPath", iconPath);
    list.add("filePath", filePath);
    list.add("appId", appId);
    list.add("parentCateId", parentCateId);
    list.add("gameType", gameType);
    list.add("appletExtendInfo", appletExtendInfo);
    list.add("extendInfo", extendInfo);
    list.add("versionCode", versionCode);
    list.add("versionName", versionName);
    list.add("installStatus", installStatus);
    list.add("lastErrorCode", lastErrorCode);
    list.add("lastErrorMessage", lastErrorMessage);
    list.add("installedApkUpdateState", installedApkUpdateState);
    list.add("installedApkUpdateType", installedApkUpdateType);
    list.add("isSilentUpdating", isSilentUpdating);
    list.add("isInstallInEngine", isInstallInEngine);
    list.add("exeSetupPending", exeSetupPending);
    list.add("isServiceType", isServiceType);
    list.add("disableShow", disableShow);
    list.add("hasShotcut", hasShotcut);
    list.add("downloadSessionId", downloadSessionId);
    list.add("installTimestamp", installTimestamp);
    list.add("lastOpenTimestamp", lastOpenTimestamp);
}

bool InstallApkInfo::isExeApp() const { return isExePkgName(pkgName) || gameType == 23; }

bool InstallApkInfo::isMiniGameApp() const { return gameType == 2 || isAppletPkgName(pkgName); }

bool InstallApkInfo::isMacNativeApp() const {
    return startsWith(pkgName, kMacGamePrefix) || gameType == 21 || gameType == 22;
}

bool InstallApkInfo::isApkApp() const {
    return !isExeApp() && !isMiniGameApp() && !isMacNativeApp();
}

std::string InstallApkInfo::statusString() const {
    switch (installStatus) {
        case kInstallBegun:
            return "开始安装";
        case kInstalling:
            return "安装中";
        case kInstalled:
            return "已安装/完成";
        case kInstallFailed:
            return "安装失败";
        case kUninstallBegun:
            return "开始卸载";
        case kUninstalling:
            return "卸载中";
        case kUninstalled:
            return "已卸载/完成";
        case kUninstallFailed:
            return "卸载失败";
        case kUninstallCancelled:
            return "卸载取消";
        default:
            return "空闲未安装";
    }
}

bool InstallApkInfo::isExePkgName(const std::string& pkgName) {
    return startsWith(pkgName, kExePrefix);
}

bool InstallApkInfo::isAppletPkgName(const std::string& pkgName) {
    return startsWith(pkgName, kAppletPrefix);
}

double InstallApkInfo::currentBeijingTimestamp() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
