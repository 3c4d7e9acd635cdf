#include "StorvaneDownloadButton/QANApkInfoModel.h"

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "QANMacLog/QANMacLogC.h"
#include "StorvaneCore/QANDownloadInstallReporter.h"

namespace {

constexpr const char* kExePrefix = "com.velmora.macexe.";
constexpr const char* kMacGamePrefix = "com.velmora.macgame.";

bool isOneOf(std::string_view state, std::initializer_list<std::string_view> states) {
    for (std::string_view candidate : states) {
        if (state == candidate) return true;
    }
    return false;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

QANApkInfoModel::QANApkInfoModel(std::string pkg, std::string state)
    : pkgName(std::move(pkg)), apkState(std::move(state)), createTime(nowSeconds()) {}

void QANApkInfoModel::copyFromModel(const QANApkInfoModel& other) { *this = other; }

bool QANApkInfoModel::isInInstalledState() const {
    return isOneOf(apkState, {QANApkStateInstalled, QANApkStateBeginLaunch,
                              QANApkStateCompleteLaunch, QANApkStateNeedUpdate});
}

bool QANApkInfoModel::isInDownloadState() const {
    return isOneOf(apkState,
                   {QANApkStateInit, QANApkStateActive, QANApkStateWaiting, QANApkStatePaused,
                    QANApkStateError, QANApkStateComplete, QANApkStateRemoved});
}

bool QANApkInfoModel::isInActiveState() const {
    return isOneOf(apkState, {QANApkStateBeginInstall, QANApkStateInstalling, QANApkStateActive,
                              QANApkStateWaiting});
}

bool QANApkInfoModel::isInInstallingState() const {
    return isOneOf(apkState, {QANApkStateBeginInstall, QANApkStateInstalling});
}

bool QANApkInfoModel::hasActiveTask() const {
    return isOneOf(apkState,
                   {QANApkStateActive, QANApkStateWaiting, QANApkStateBeginInstall,
                    QANApkStateInstalling, QANApkStateBeginUninstall, QANApkStateUnInstalling});
}

bool QANApkInfoModel::isInDownloadBoxState() const {
    return !isOneOf(apkState,
                    {QANApkStateInstalled, QANApkStateBeginLaunch, QANApkStateCompleteLaunch,
                     QANApkStateNeedUpdate, QANApkStateEndUninstall, QANApkStateRemoved,
                     QANApkStateBeginUninstall, QANApkStateUnInstalling, QANApkStateUnInstallError,
                     QANApkStateUnInstallCancel});
}

bool QANApkInfoModel::isInUserManageState() const {
    return !isOneOf(apkState, {QANApkStateEndUninstall, QANApkStateRemoved});
}

bool QANApkInfoModel::isFormStore() const {
    return installFrom.empty() || installFrom == QANInstallFromStore;
}

bool QANApkInfoModel::isMacNativeApp() const {
    return startsWith(pkgName, kMacGamePrefix) || gameType == 21 || gameType == 22;
}

bool QANApkInfoModel::isExeApp() const { return startsWith(pkgName, kExePrefix) || gameType == 23; }

void QANApkInfoModel::updateApkState(const std::string& state, const std::string& reason,
                                     bool needReport) {
    updateApkState(state, reason, std::nullopt, needReport);
}

void QANApkInfoModel::updateApkState(const std::string& state, const std::string& reason,
                                     const std::optional<QANError>& error, bool needReport) {
    const std::string oldState = apkState;
    apkState = state;
    QANMacLogC_Logf(2, "QANApkInfoModel", __FILE__, __func__, __LINE__,
                    "[updateApkState] pkg=%@ %@ -> %@ reason=%@", pkgName.c_str(), oldState.c_str(),
                    state.c_str(), reason.c_str());
    if (needReport && oldState != state) {
        QANDownloadInstallReporter::reportStateChange(this, state, oldState, reason, error);
    }
}

void QANApkInfoModel::updateReportSourceContext(const std::string& pageId,
                                                const std::string& cardId,
                                                const std::string& elementId) {
    reportPageId = pageId;
    reportCardId = cardId;
    reportElementId = elementId;
}

void QANApkInfoModel::clearReportSourceContext() {
    reportPageId.clear();
    reportCardId.clear();
    reportElementId.clear();
}

std::string QANApkInfoModel::apkStateLogText() const {
    if (!isInDownloadState()) return apkState;
    char progress[32];
    std::snprintf(progress, sizeof progress, "(%.1f%%)", downloadPercent * 100);
    return apkState + progress;
}
