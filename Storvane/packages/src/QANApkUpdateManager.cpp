#include "StorvanePackages/QANApkUpdateManager.h"

#include "QANMacLog/QANMacLogC.h"

#define UPDATE_LOG(level, ...) \
    QANMacLogC_Logf(level, "QANApkUpdateManager", __FILE__, __func__, __LINE__, __VA_ARGS__)

QANApkUpdateManager& QANApkUpdateManager::shared() {
    static QANApkUpdateManager manager;
    return manager;
}

void QANApkUpdateManager::refreshUpdateStateOnce() {
    if (refreshed_.exchange(true)) return;
    UPDATE_LOG(2, "[refreshUpdateStateOnce] 应用更新检查尚未提供");
}

void QANApkUpdateManager::installUpdateAPKWhenDisconnected(const std::string& processName) {
    UPDATE_LOG(2, "[installUpdateAPKWhenDisconnected] %@: 无待安装更新", processName.c_str());
}

void QANApkUpdateManager::installUpdateApkWhenUserChoose(const std::string& pkgName,
                                                         bool confirmed) {
    UPDATE_LOG(2, "[installUpdateApkWhenUserChoose] pkgName=%@ confirmed=%d: 无待安装更新",
               pkgName.c_str(), confirmed ? 1 : 0);
}

void QANApkUpdateManager::doBackgroundUpdate() {
    UPDATE_LOG(2, "[doBackgroundUpdate] 静默更新尚未提供");
}
