#pragma once
// The store's one record of every app's download and install state, by package name.
//
//   auto& store = QANApkStateManager::sharedManager();
//   store.insertOrUpdateApkState(model);                       // a copy is kept
//   if (auto record = store.apkInfoForPkgName("com.example.game")) ...
//   std::vector<std::string> installed = store.getInstalledPkgNamesForRequest();
//
// This is the query part of the store: records live in memory only, every read hands out
// copies, and writes replace the master copy. The database, the start-up calibration, the
// install waiting pool and the notifications come with the packages subsystem. Reads share a
// reader-writer lock; any thread may call.

#include <cstdint>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "StorvaneDownloadButton/QANApkInfoModel.h"

class QANApkStateManager {
  public:
    static QANApkStateManager& sharedManager();

    QANApkStateManager() = default;
    QANApkStateManager(const QANApkStateManager&) = delete;
    QANApkStateManager& operator=(const QANApkStateManager&) = delete;

    // Start-up load. The database comes with the packages subsystem: until then the first call
    // marks the store loaded and logs; later calls do nothing.
    void loadDataFromDatabase();
    bool hasLoaded() const;
    // Writes every record to the database; until the database exists it logs how many stay in
    // memory only.
    void persistAllToDatabase();

    std::vector<QANApkInfoModel> allApkStates() const;
    std::optional<QANApkInfoModel> apkInfoForPkgName(const std::string& pkgName) const;
    // Unknown names are left out.
    std::map<std::string, QANApkInfoModel> apkInfosForPkgNames(
        const std::vector<std::string>& pkgNames) const;

    // Keeps a copy; a record without a package name is refused. A new record without a
    // creation time gets the current time.
    void insertOrUpdateApkState(const QANApkInfoModel& model);
    void deleteApkStateByPkgname(const std::string& pkgName);

    bool hasActiveOrInstallingApk() const;
    // Engine type 1 is the Windows engine; any other value the Android engine.
    bool hasActiveOrInstallingApkForEngineType(int64_t engineType) const;
    bool hasActiveTaskForEngineType(int64_t engineType) const;
    bool hasInstallingAppForEngineType(
        int64_t engineType, const std::optional<std::string>& excludingPkgName = {}) const;

    // Records in download-box state, and records in user-manage state, by package name.
    std::map<std::string, QANApkInfoModel> fetchAllApkDownloadingOrInstallingTasks() const;
    std::map<std::string, QANApkInfoModel> fetchAllApkTasks() const;

    // Package names (in their online form) and backend app ids of the records whose state is
    // exactly "Installed"; both feed the common parameters of backend requests.
    std::vector<std::string> getInstalledPkgNamesForRequest() const;
    std::vector<int64_t> getInstalledAppIdsForRequest() const;

  private:
    template <class Predicate>
    bool anyRecord(Predicate predicate) const;

    mutable std::shared_mutex mutex_;
    std::map<std::string, QANApkInfoModel> records_;
    bool loaded_ = false;
};
