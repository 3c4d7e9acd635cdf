#include "StorvanePackages/QANApkStateManager.h"

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "Parcelon/QANSteamGameRiskAlertManager.h"
#include "QANMacLog/QANMacLogC.h"

#define STATE_LOG(level, ...) \
    QANMacLogC_Logf(level, "QANApkStateManager", __FILE__, __func__, __LINE__, __VA_ARGS__)

namespace {

bool belongsToEngine(const QANApkInfoModel& record, int64_t engineType) {
    return record.isExeApp() == (engineType == 1);
}

}  // namespace

QANApkStateManager& QANApkStateManager::sharedManager() {
    static QANApkStateManager instance;
    return instance;
}

template <class Predicate>
bool QANApkStateManager::anyRecord(Predicate predicate) const {
    std::shared_lock lock(mutex_);
    for (const auto& [pkg, record] : records_) {
        if (predicate(record)) return true;
    }
    return false;
}

std::vector<QANApkInfoModel> QANApkStateManager::allApkStates() const {
    std::shared_lock lock(mutex_);
    std::vector<QANApkInfoModel> all;
    all.reserve(records_.size());
    for (const auto& [pkg, record] : records_) all.push_back(record);
    return all;
}

std::optional<QANApkInfoModel> QANApkStateManager::apkInfoForPkgName(
    const std::string& pkgName) const {
    std::shared_lock lock(mutex_);
    auto found = records_.find(pkgName);
    if (found == records_.end()) return std::nullopt;
    return found->second;
}

std::map<std::string, QANApkInfoModel> QANApkStateManager::apkInfosForPkgNames(
    const std::vector<std::string>& pkgNames) const {
    std::shared_lock lock(mutex_);
    std::map<std::string, QANApkInfoModel> found;
    for (const std::string& pkg : pkgNames) {
        if (auto it = records_.find(pkg); it != records_.end()) found.emplace(pkg, it->second);
    }
    return found;
}

void QANApkStateManager::insertOrUpdateApkState(const QANApkInfoModel& model) {
    if (model.pkgName.empty()) {
        STATE_LOG(4, "[insertOrUpdateApkState] pkgName为空，拒绝写入");
        return;
    }
    QANApkInfoModel copy = model;
    std::unique_lock lock(mutex_);
    auto found = records_.find(copy.pkgName);
    if (found == records_.end() && !copy.createTime) {
        copy.createTime =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                .count();
    }
    records_[copy.pkgName] = std::move(copy);
}

void QANApkStateManager::deleteApkStateByPkgname(const std::string& pkgName) {
    std::unique_lock lock(mutex_);
    records_.erase(pkgName);
    STATE_LOG(2, "[deleteApkStateByPkgname] pkgname=%@", pkgName.c_str());
}

bool QANApkStateManager::hasActiveOrInstallingApk() const {
    return anyRecord([](const QANApkInfoModel& r) { return r.isInActiveState(); });
}

bool QANApkStateManager::hasActiveOrInstallingApkForEngineType(int64_t engineType) const {
    return anyRecord([engineType](const QANApkInfoModel& r) {
        return belongsToEngine(r, engineType) && r.isInActiveState();
    });
}

bool QANApkStateManager::hasActiveTaskForEngineType(int64_t engineType) const {
    return anyRecord([engineType](const QANApkInfoModel& r) {
        return belongsToEngine(r, engineType) && r.hasActiveTask();
    });
}

bool QANApkStateManager::hasInstallingAppForEngineType(
    int64_t engineType, const std::optional<std::string>& excludingPkgName) const {
    return anyRecord([&](const QANApkInfoModel& r) {
        return belongsToEngine(r, engineType) && r.pkgName != excludingPkgName &&
               r.isInInstallingState();
    });
}

std::map<std::string, QANApkInfoModel> QANApkStateManager::fetchAllApkDownloadingOrInstallingTasks()
    const {
    std::shared_lock lock(mutex_);
    std::map<std::string, QANApkInfoModel> tasks;
    for (const auto& [pkg, record] : records_) {
        if (!record.name.empty() && !record.apkState.empty() && record.isInDownloadBoxState()) {
            tasks.emplace(pkg, record);
        }
    }
    return tasks;
}

std::map<std::string, QANApkInfoModel> QANApkStateManager::fetchAllApkTasks() const {
    std::shared_lock lock(mutex_);
    std::map<std::string, QANApkInfoModel> tasks;
    for (const auto& [pkg, record] : records_) {
        if (!record.name.empty() && !record.apkState.empty() && record.isInUserManageState()) {
            tasks.emplace(pkg, record);
        }
    }
    return tasks;
}

std::vector<std::string> QANApkStateManager::getInstalledPkgNamesForRequest() const {
    std::vector<std::string> names;
    for (const auto& [pkg, record] : fetchAllApkTasks()) {
        if (record.apkState == QANApkStateInstalled) {
            names.push_back(QANSteamGameRiskAlertManager::onlinePkgNameFromLocalPkgName(pkg));
        }
    }
    return names;
}

std::vector<int64_t> QANApkStateManager::getInstalledAppIdsForRequest() const {
    std::vector<int64_t> ids;
    for (const auto& [pkg, record] : fetchAllApkTasks()) {
        if (record.apkState == QANApkStateInstalled && !record.appId.empty()) {
            ids.push_back(std::strtoll(record.appId.c_str(), nullptr, 10));
        }
    }
    return ids;
}

void QANApkStateManager::loadDataFromDatabase() {
    std::unique_lock lock(mutex_);
    if (loaded_) return;
    loaded_ = true;
    STATE_LOG(2, "[loadDataFromDatabase] 状态数据库尚未提供, 内存中 %zu 条", records_.size());
}

void QANApkStateManager::persistAllToDatabase() {
    std::shared_lock lock(mutex_);
    STATE_LOG(2, "[persistAllToDatabase] 状态数据库尚未提供, %zu 条记录仅在内存中",
              records_.size());
}

bool QANApkStateManager::hasLoaded() const {
    std::shared_lock lock(mutex_);
    return loaded_;
}
