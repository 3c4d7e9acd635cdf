#pragma once
// The per-app install record: one per app the store installed or found installed, in the
// engines (Android, Windows), as a mini-game applet or as a native app.
//
//   InstallApkInfo info;
//   info.pkgName = "com.velmora.macexe.notepad";
//   info.installStatus = InstallApkInfo::kInstalled;
//   if (info.isExeApp()) ...
//   nlohmann::json json = info.toJSON();   // the form the applet and native-app states keep

#include <cstdint>
#include <optional>
#include <string>

#include "KestromBase/QANBaseModel.h"

// The applet fields of an install record.
class QANAppletExtendInfo : public QANBaseModel {
  public:
    std::string gameId;
    std::string nvAppId;  // the messenger's app id of the applet
    std::string scene;

  protected:
    void declareProperties(QANPropertyList& list) override;
};

// Where an install came from.
class QANInstallExtendInfo : public QANBaseModel {
  public:
    std::string installFrom;
    std::string fromAppName;

  protected:
    void declareProperties(QANPropertyList& list) override;
};

class InstallApkInfo : public QANBaseModel {
  public:
    // installStatus values.
    static constexpr int64_t kIdle = 0;
    static constexpr int64_t kInstallBegun = 1;
    static constexpr int64_t kInstalling = 2;
    static constexpr int64_t kInstalled = 3;
    static constexpr int64_t kInstallFailed = 4;
    static constexpr int64_t kUninstallBegun = 5;
    static constexpr int64_t kUninstalling = 6;
    static constexpr int64_t kUninstalled = 7;
    static constexpr int64_t kUninstallFailed = 8;
    static constexpr int64_t kUninstallCancelled = 9;

    InstallApkInfo() = default;
    InstallApkInfo(const InstallApkInfo&) = default;
    InstallApkInfo& operator=(const InstallApkInfo&) = default;

    std::string pkgName;
    std::string name;
    std::string shortcutAppName;
    std::string iconUrl;
    std::string iconPath;
    std::string filePath;
    std::string appId;
    int64_t parentCateId = -1;
    int64_t gameType = 0;  // 1 Android, 2 applet, 21/22 native, 23 Windows
    std::optional<QANAppletExtendInfo> appletExtendInfo;
    std::optional<QANInstallExtendInfo> extendInfo;
    std::string versionCode;
    std::string versionName;
    int64_t installStatus = kIdle;
    int64_t lastErrorCode = 0;
    std::string lastErrorMessage;
    int64_t installedApkUpdateState = 0;  // 1: an update is pending
    int64_t installedApkUpdateType = 0;   // 0 ordinary, 1 silent, 2 forced
    bool isSilentUpdating = false;
    bool isInstallInEngine = false;
    bool exeSetupPending = false;
    bool isServiceType = false;
    bool disableShow = false;
    bool hasShotcut = false;
    std::string downloadSessionId;
    double installTimestamp = 0;   // seconds since 1970
    double lastOpenTimestamp = 0;  // seconds since 1970

    bool isApkApp() const;
    bool isExeApp() const;
    bool isMiniGameApp() const;
    bool isMacNativeApp() const;

    // The text of installStatus ("空闲未安装" for unknown values).
    std::string statusString() const;

    static bool isExePkgName(const std::string& pkgName);
    static bool isAppletPkgName(const std::string& pkgName);
    // Seconds since 1970.
    static double currentBeijingTimestamp();

  protected:
    void declareProperties(QANPropertyList& list) override;
};
