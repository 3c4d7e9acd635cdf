#pragma once
// The per-app download and install record behind every download button.
//
//   QANApkInfoModel model("com.example.game", QANApkStateActive);
//   model.name = "Example";
//   if (model.isInActiveState()) ...
//   model.updateApkState(QANApkStatePaused, "VM-pause");   // logged and reported
//
// A record is a plain value: copies are independent, and a record shared between threads is
// guarded by whoever shares it. State strings are the constants below; a record without a
// download has the state "INIT".

#include <cstdint>
#include <optional>
#include <string>

#include "qan/error/qan_error.h"

inline constexpr const char* QANApkStateBeginInstall = "BeginInstall";
inline constexpr const char* QANApkStateInstallError = "InstallError";
inline constexpr const char* QANApkStateInstalled = "Installed";
inline constexpr const char* QANApkStateInstalling = "Installing";
inline constexpr const char* QANApkStateBeginUninstall = "BeginUninstall";
inline constexpr const char* QANApkStateUnInstalling = "UnInstalling";
inline constexpr const char* QANApkStateUnInstallError = "UnInstallError";
inline constexpr const char* QANApkStateUnInstallCancel = "UnInstallCancel";
inline constexpr const char* QANApkStateEndUninstall = "EndUninstall";
inline constexpr const char* QANApkStateInit = "INIT";
inline constexpr const char* QANApkStateActive = "active";
inline constexpr const char* QANApkStateWaiting = "waiting";
inline constexpr const char* QANApkStatePaused = "paused";
inline constexpr const char* QANApkStateError = "error";
inline constexpr const char* QANApkStateComplete = "complete";
inline constexpr const char* QANApkStateRemoved = "removed";
inline constexpr const char* QANApkStateNeedUpdate = "NeedUpdate";
inline constexpr const char* QANApkStateBeginLaunch = "BeginLaunch";
inline constexpr const char* QANApkStateCompleteLaunch = "CompleteLaunch";
inline constexpr const char* QANApkStateFetchingApkInfo = "fetchingApkInfo";
inline constexpr const char* QANApkStateFetchComplete = "fetchComplete";

// Install sources (`installFrom`); an empty source counts as the store.
inline constexpr const char* QANInstallFromStore = "from_store";
inline constexpr const char* QANInstallFromInsideApp = "from_inside_app";
inline constexpr const char* QANInstallFromLocalInstall = "from_local_install";

class QANApkInfoModel {
  public:
    QANApkInfoModel() = default;
    // A new record: also sets an empty version name, URL and app id, size 0 and the creation
    // time now.
    QANApkInfoModel(std::string pkgName, std::string apkState);

    std::string pkgName;
    std::string name;
    std::string icon;
    std::string md5;
    std::string appId;
    std::string apkState = QANApkStateInit;
    std::string apkUrl;
    std::string versionName;
    std::string versionCode;
    int64_t size = 0;
    std::optional<double> createTime;  // seconds since 1970
    double downloadPercent = 0;        // 0 to 1
    std::string downloadTaskId;
    std::string downloadSessionId;
    std::string lastInstallVersionCode;
    std::string lastInstallVersionName;
    std::string installFrom;
    std::string fromAppName;
    int64_t parentCateId = -1;
    int64_t gameType = 0;
    std::string actionType;
    std::string businessTaskId;
    std::string reportPageId;
    std::string reportCardId;
    std::string reportElementId;
    std::string vmCallerTag;
    bool finalize = false;  // the store's version is the only adapted one
    int64_t retryCount = 0;
    bool isLocalInstallReady = false;
    bool needSlientInstall = false;
    bool combineUpdateEnabled = false;
    bool isServiceType = false;

    // Copies every field of `other`, the creation time included.
    void copyFromModel(const QANApkInfoModel& other);

    // State predicates, by the state string.
    bool isInInstalledState() const;
    bool isInDownloadState() const;
    bool isInActiveState() const;
    bool isInInstallingState() const;
    bool hasActiveTask() const;
    bool isInDownloadBoxState() const;
    bool isInUserManageState() const;

    // Kind tests.
    bool isFormStore() const;
    bool isMacNativeApp() const;
    bool isExeApp() const;

    // Sets the state and logs the reason. When the state string changes and a report is asked
    // for, the download and install reporter hears of it after the change.
    void updateApkState(const std::string& state, const std::string& reason,
                        bool needReport = true);
    void updateApkState(const std::string& state, const std::string& reason,
                        const std::optional<QANError>& error, bool needReport);

    // "pgid", "card_id" and "eid" of the page that started the download.
    void updateReportSourceContext(const std::string& pageId, const std::string& cardId,
                                   const std::string& elementId);
    void clearReportSourceContext();

    // "<state>" with the progress for downloads, for log lines.
    std::string apkStateLogText() const;
};
