#pragma once
// Turns the life of one app in the store (download, pause, resume, completion, install,
// update, open, exit, uninstall, failures) into analytics events, one per step, each with the
// parameter record built from the app's download record.
//
//   // Most events come from the record's state changes:
//   model.updateApkState(QANApkStatePaused, "VM-pause");    // -> "app_pause"
//   // The open and exit paths call in directly, by package name when they have no record:
//   QANDownloadInstallReporter::reportAppOpen(nullptr, "com.example.game");
//
// Four decisions of its own: an event equal to the last one recorded for the package is
// dropped; a download failure is held back for 2 seconds, and a resume, completion, install,
// task deletion or newer failure within that time cancels it; every download/install life gets
// a session id all its events carry; and an update or install records which version was
// installed before. Class-level over two process-wide maps, each under its own lock: any
// thread may call. Delayed failures are sent on the main queue.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "StorvaneCore/QANDownloadInstallReportParams.h"
#include "StorvaneCore/QANStoreReportSink.h"
#include "StorvaneDownloadButton/QANApkInfoModel.h"
#include "StorvanePackages/InstallApkInfo.h"
#include "qan/error/qan_error.h"

namespace qan::dispatch {
class Queue;
}

class QANDownloadInstallReporter {
  public:
    // Sees the event record after the reporter filled it and before it is sent.
    using ExtraParams = std::function<void(QANDownloadInstallReportParams&)>;

    static constexpr std::size_t kLastReportedLimit = 100;

    // What the reporter stands on; every empty member takes the running program's.
    struct Environment {
        QANStoreReportSink report;
        // The app-state store's record of a package.
        std::function<std::optional<QANApkInfoModel>(const std::string&)> downloadRecord;
        // The installed-app record: the engine apps' list first, then the native apps'.
        std::function<std::optional<InstallApkInfo>(const std::string&)> installedRecord;
        // The download manager's network reachability.
        std::function<bool()> networkReachable;
        qan::dispatch::Queue* mainQueue = nullptr;
        std::chrono::milliseconds failureDelay{2000};
        std::function<double()> now;         // seconds since 1970
        std::function<uint32_t()> random32;  // for session ids
    };

    static void setEnvironment(Environment environment);
    // Forgets every last reported event and cancels every pending failure.
    static void resetProcessState();

    // The entry point for state changes of a download record.
    static void reportStateChange(QANApkInfoModel* model, const std::string& newState,
                                  const std::string& oldState, const std::string& reason,
                                  const std::optional<QANError>& error);

    // A missing record is looked up in the app-state store by package name.
    static void reportAppPreDownload(QANApkInfoModel* model, const std::string& pkgName);
    static void reportAppOpen(QANApkInfoModel* model, const std::string& pkgName);
    static void reportAppOpenFailed(QANApkInfoModel* model, const std::string& pkgName,
                                    const std::optional<QANError>& error);
    static void reportExitApp(QANApkInfoModel* model, const std::string& pkgName);

    static void reportAppDownload(QANApkInfoModel* model, const ExtraParams& extra = {});
    static void reportAppPause(QANApkInfoModel* model, const ExtraParams& extra = {});
    static void reportAppContinue(QANApkInfoModel* model, const ExtraParams& extra = {});
    static void reportAppDownloaded(QANApkInfoModel* model, const ExtraParams& extra = {});
    static void reportAppDownloadFailed(QANApkInfoModel* model,
                                        const std::optional<QANError>& error,
                                        const ExtraParams& extra = {});
    static void reportAppInstall(QANApkInfoModel* model, const ExtraParams& extra = {});
    static void reportAppInstallFailed(QANApkInfoModel* model, const std::optional<QANError>& error,
                                       const ExtraParams& extra = {});
    static void reportAppInstalled(QANApkInfoModel* model, const ExtraParams& extra = {});
    static void reportAppUpdate(QANApkInfoModel* model, const ExtraParams& extra = {});
    static void reportAppUninstall(QANApkInfoModel* model, const ExtraParams& extra = {});
    static void reportAppUninstalled(QANApkInfoModel* model, const ExtraParams& extra = {});
    static void reportAppUninstallFailed(QANApkInfoModel* model,
                                         const std::optional<QANError>& error,
                                         const ExtraParams& extra = {});
    static void reportAppDeleteTask(QANApkInfoModel* model, const ExtraParams& extra = {});

    // Session ids: "<package>_<seconds since 1970>_<0..9999>".
    static void ensureDownloadSessionId(QANApkInfoModel& model);
    static std::optional<std::string> generateDownloadSessionId(const QANApkInfoModel* model);
    static void clearDownloadSessionId(QANApkInfoModel& model);
    static void saveLastVersionInfo(QANApkInfoModel& model);
    static std::optional<InstallApkInfo> getInstallApkInfoForPkgName(const std::string& pkgName);

    static void cancelPendingFailedReport(const std::string& pkgName);
    static void executeDelayedFailedReport(const std::string& pkgName);
    static bool hasPendingFailedReport(const std::string& pkgName);

    // "NONET_<code>" as the code when the network was not reachable.
    static void setErrorParams(QANDownloadInstallReportParams& params,
                               const std::optional<QANError>& error, bool networkReachable = true);

    static bool isDuplicateEvent(const std::string& eventCode, const std::string& pkgName);
    static void reportEventInternal(const std::string& eventCode,
                                    const QANDownloadInstallReportParams& params,
                                    bool shouldUpdateState);

    static std::optional<std::string> getLastReportedState(const std::string& pkgName);
    static void updateLastReportedState(const std::string& pkgName, const std::string& state);
    static void clearLastReportedState(const std::string& pkgName);
    static std::size_t lastReportedCount();
};
