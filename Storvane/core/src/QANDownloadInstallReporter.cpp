#include "StorvaneCore/QANDownloadInstallReporter.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>

#include "KestromDownload/QANAria2DownloadManager.h"
#include "StoreLog.h"
#include "StorvaneDownloadButton/QANApkInfoModel.h"
#include "StorvanePackages/InstallApkInfo.h"
#include "StorvanePackages/QANApkPackage.h"
#include "StorvanePackages/QANApkStateManager.h"
#include "StorvanePackages/QANDmgStateManager.h"
#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/timer.h"

namespace {

using Reporter = QANDownloadInstallReporter;
using Environment = QANDownloadInstallReporter::Environment;
using ExtraParams = QANDownloadInstallReporter::ExtraParams;

constexpr const char* kTag = "QANDownloadInstallReporter";

// A download failure waiting to be sent.
struct FailedReportContext {
    QANApkInfoModel model;  // a copy taken when the failure was scheduled
    std::optional<QANError> error;
    bool networkReachable = true;
    ExtraParams extraParams;
    std::shared_ptr<qan::dispatch::Timer> dispatchBlock;
};

struct Shared {
    std::mutex environmentMutex;
    Environment environment;
    std::mutex lastReportedMutex;
    std::map<std::string, std::string> lastReportedStates;
    std::mutex pendingMutex;
    std::map<std::string, FailedReportContext> pendingFailedReportContexts;
};

Shared& shared() {
    static Shared state;
    return state;
}

Environment environment() {
    Environment env;
    {
        std::lock_guard lock(shared().environmentMutex);
        env = shared().environment;
    }
    if (!env.report) env.report = QANFacadeReportSink();
    if (!env.downloadRecord) {
        env.downloadRecord = [](const std::string& pkg) {
            return QANApkStateManager::sharedManager().apkInfoForPkgName(pkg);
        };
    }
    if (!env.installedRecord) {
        env.installedRecord = [](const std::string& pkg) -> std::optional<InstallApkInfo> {
            if (auto engineApp = QANApkPackage::shared().getInstallApkInfoForPkgName(pkg)) {
                return engineApp;
            }
            return QANDmgStateManager::shared().getInstallApkInfoForPkgName(pkg);
        };
    }
    if (!env.networkReachable) {
        env.networkReachable = [] {
            return QANAria2DownloadManager::sharedManager().networkReachable();
        };
    }
    if (!env.mainQueue) env.mainQueue = &qan::dispatch::mainQueue();
    if (!env.now) {
        env.now = [] {
            return std::chrono::duration<double>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    }
    if (!env.random32) {
        env.random32 = [] {
            thread_local std::mt19937 engine{std::random_device{}()};
            return static_cast<uint32_t>(engine());
        };
    }
    return env;
}

const char* orNil(const std::string& text) { return text.empty() ? "nil" : text.c_str(); }
const char* orEmptyMark(const std::string& text) { return text.empty() ? "空" : text.c_str(); }

bool usable(const QANApkInfoModel* model) { return model && !model->pkgName.empty(); }

bool isLocalInstall(const QANApkInfoModel& model) {
    return model.installFrom == QANInstallFromLocalInstall;
}

// The record to report on: the given one, else the app-state store's record of the package.
// `subject` names the event in the warnings.
std::optional<QANApkInfoModel> resolveRecord(QANApkInfoModel* model, const std::string& pkgName,
                                             const char* subject) {
    if (model) return *model;
    if (pkgName.empty()) {
        STORE_LOG_WARN(kTag, "[上报] %@失败: model 和 pkgName 均为空", subject);
        return std::nullopt;
    }
    std::optional<QANApkInfoModel> found = environment().downloadRecord(pkgName);
    if (!found) {
        STORE_LOG_WARN(kTag, "[上报] %@失败: 未找到应用信息, pkgName=%@", subject, pkgName.c_str());
    }
    return found;
}

// Builds the event record, lets the caller's callback change it and sends it.
void send(const char* code, QANApkInfoModel& model, const ExtraParams& extra,
          bool shouldUpdateState, const std::optional<QANError>* error = nullptr) {
    QANDownloadInstallReportParams params(&model);
    if (error) Reporter::setErrorParams(params, *error);
    if (extra) extra(params);
    Reporter::reportEventInternal(code, params, shouldUpdateState);
}

// The common steps of the events recorded as last reported: a usable record, not a repeat of
// the last event, a session id. False when nothing is to be sent.
bool prepareRecordedEvent(QANApkInfoModel* model, const char* code) {
    if (!usable(model)) {
        STORE_LOG_ERROR(kTag, "[上报] %@ 失败: model 或 pkgName 为空", code);
        return false;
    }
    if (Reporter::isDuplicateEvent(code, model->pkgName)) return false;
    Reporter::ensureDownloadSessionId(*model);
    return true;
}

void reportLocalInstallResult(const QANApkInfoModel& model, const char* code) {
    if (!isLocalInstall(model)) return;
    nlohmann::json params = {{"pkgname", model.pkgName},
                             {"format_type", QANDownloadInstallReportParams::formatTypeFor(model)}};
    environment().report(code, params, false);
}

}  // namespace

void QANDownloadInstallReporter::setEnvironment(Environment env) {
    std::lock_guard lock(shared().environmentMutex);
    shared().environment = std::move(env);
}

void QANDownloadInstallReporter::resetProcessState() {
    {
        std::lock_guard lock(shared().lastReportedMutex);
        shared().lastReportedStates.clear();
    }
    std::map<std::string, FailedReportContext> dropped;
    {
        std::lock_guard lock(shared().pendingMutex);
        dropped.swap(shared().pendingFailedReportContexts);
    }
    for (auto& [pkg, context] : dropped) {
        if (context.dispatchBlock) context.dispatchBlock->cancel();
    }
}

void QANDownloadInstallReporter::reportStateChange(QANApkInfoModel* model,
                                                   const std::string& newState,
                                                   const std::string& oldState,
                                                   const std::string& reason,
                                                   const std::optional<QANError>& error) {
    if (!model || newState.empty()) {
        STORE_LOG_ERROR(kTag, "[状态变更上报失败] model 或 newState 为空");
        return;
    }
    const std::string pkg = model->pkgName;
    const std::optional<std::string> last = getLastReportedState(pkg);
    const std::string errorText = error && *error ? "code=" + std::to_string(error->code) : "无";
    STORE_LOG_INFO(kTag,
                   "[状态流转] name=%@, pkgName=%@, appId=%@, sessionId=%@, lastReportedEvent=%@, "
                   "%@->%@, reason=%@, error=%@",
                   orNil(model->name), orNil(pkg), orNil(model->appId),
                   orNil(model->downloadSessionId), last ? last->c_str() : "无", orNil(oldState),
                   newState.c_str(), orNil(reason), errorText.c_str());

    if (newState == QANApkStateActive) {
        cancelPendingFailedReport(pkg);
        const bool resumed = oldState == QANApkStatePaused || last == "app_pause" ||
                             (oldState == QANApkStateFetchComplete && model->downloadPercent > 0);
        if (resumed) {
            reportAppContinue(model);
            STORE_LOG_INFO(kTag, "[继续下载] name=%@, pkg=%@, oldState=%@, progress=%.2f%%",
                           orNil(model->name), pkg.c_str(), orNil(oldState),
                           model->downloadPercent * 100);
        } else {
            reportAppDownload(model);
        }
    } else if (newState == QANApkStatePaused) {
        reportAppPause(model);
    } else if (newState == QANApkStateComplete) {
        if (model->isFormStore() && !model->isLocalInstallReady) {
            cancelPendingFailedReport(pkg);
            reportAppDownloaded(model);
        }
    } else if (newState == QANApkStateBeginInstall || newState == QANApkStateInstalling) {
        reportAppInstall(model);
    } else if (newState == QANApkStateInstalled) {
        cancelPendingFailedReport(pkg);
        reportAppInstalled(model);
    } else if (newState == QANApkStateInstallError) {
        reportAppInstallFailed(model, error);
    } else if (newState == QANApkStateError) {
        reportAppDownloadFailed(model, error);
    } else if (newState == QANApkStateBeginUninstall || newState == QANApkStateUnInstalling) {
        reportAppUninstall(model);
    } else if (newState == QANApkStateEndUninstall) {
        if (oldState != QANApkStateInit) reportAppUninstalled(model);
    } else if (newState == QANApkStateUnInstallError) {
        reportAppUninstallFailed(model, error);
    }

    if (newState == QANApkStateEndUninstall || newState == QANApkStateRemoved) {
        clearLastReportedState(pkg);
        STORE_LOG_INFO(kTag, "[清除状态记录] pkg=%@, 状态=%@", pkg.c_str(), newState.c_str());
    }
}

void QANDownloadInstallReporter::reportAppPreDownload(QANApkInfoModel* model,
                                                      const std::string& pkgName) {
    std::optional<QANApkInfoModel> record = resolveRecord(model, pkgName, "APP准备下载");
    if (!record) return;
    QANApkInfoModel& target = model ? *model : *record;
    if (target.retryCount != 0) return;
    ensureDownloadSessionId(target);
    send("app_pre_download", target, nullptr, false);
}

void QANDownloadInstallReporter::reportAppOpen(QANApkInfoModel* model, const std::string& pkgName) {
    std::optional<QANApkInfoModel> record = resolveRecord(model, pkgName, "打开应用");
    if (!record) return;
    QANApkInfoModel& target = model ? *model : *record;
    ensureDownloadSessionId(target);
    send("app_open", target, nullptr, false);
}

void QANDownloadInstallReporter::reportAppOpenFailed(QANApkInfoModel* model,
                                                     const std::string& pkgName,
                                                     const std::optional<QANError>& error) {
    std::optional<QANApkInfoModel> record = resolveRecord(model, pkgName, "打开应用异常");
    if (!record) return;
    QANApkInfoModel& target = model ? *model : *record;
    ensureDownloadSessionId(target);
    send("app_open_failed", target, nullptr, false, &error);
}

void QANDownloadInstallReporter::reportExitApp(QANApkInfoModel* model, const std::string& pkgName) {
    std::optional<QANApkInfoModel> record = resolveRecord(model, pkgName, "APP退出");
    if (!record) return;
    QANApkInfoModel& target = model ? *model : *record;
    ensureDownloadSessionId(target);
    send("exit_app", target, nullptr, false);
}

void QANDownloadInstallReporter::reportAppDownload(QANApkInfoModel* model,
                                                   const ExtraParams& extra) {
    if (!usable(model)) {
        STORE_LOG_ERROR(kTag, "[上报] 主动APP下载开始 失败: model 或 pkgName 为空");
        return;
    }
    const std::string& pkg = model->pkgName;
    if (model->retryCount != 0) {
        STORE_LOG_INFO(kTag,
                       "[上报去重] 主动APP下载开始-下载失败 重试中跳过上报: name=%@, pkgName=%@, "
                       "retryCount=%lu",
                       orNil(model->name), pkg.c_str(),
                       static_cast<unsigned long>(model->retryCount));
        return;
    }
    if (std::optional<InstallApkInfo> installed = getInstallApkInfoForPkgName(pkg)) {
        const int64_t type = installed->installedApkUpdateType;
        if (type == 0 || type == 1 || type == 2) {
            STORE_LOG_INFO(kTag,
                           "[上报跳过] 检测到更新场景(updateType=%lu)，跳过 app_download 上报: "
                           "name=%@, pkgName=%@",
                           static_cast<unsigned long>(type), orNil(model->name), pkg.c_str());
            return;
        }
    }
    if (isDuplicateEvent("app_download", pkg)) return;
    if (getLastReportedState(pkg) == "app_update") {
        STORE_LOG_WARN(kTag, "上次上报的是更新，此时不上报 app_download事件, pkgName=%@",
                       pkg.c_str());
        return;
    }
    ensureDownloadSessionId(*model);
    if (model->actionType.empty()) model->actionType = "0";
    reportAppPreDownload(model, pkg);
    send("app_download", *model, extra, true);
}

void QANDownloadInstallReporter::reportAppPause(QANApkInfoModel* model, const ExtraParams& extra) {
    if (prepareRecordedEvent(model, "app_pause")) send("app_pause", *model, extra, true);
}

void QANDownloadInstallReporter::reportAppContinue(QANApkInfoModel* model,
                                                   const ExtraParams& extra) {
    if (prepareRecordedEvent(model, "app_continue")) send("app_continue", *model, extra, true);
}

void QANDownloadInstallReporter::reportAppDownloaded(QANApkInfoModel* model,
                                                     const ExtraParams& extra) {
    if (usable(model)) cancelPendingFailedReport(model->pkgName);
    if (prepareRecordedEvent(model, "app_downloaded")) {
        send("app_downloaded", *model, extra, true);
    }
}

void QANDownloadInstallReporter::reportAppDownloadFailed(QANApkInfoModel* model,
                                                         const std::optional<QANError>& error,
                                                         const ExtraParams& extra) {
    if (!usable(model)) {
        STORE_LOG_ERROR(kTag, "[下载失败] model 或 pkgName 为空");
        return;
    }
    const std::string pkg = model->pkgName;
    cancelPendingFailedReport(pkg);
    STORE_LOG_INFO(kTag,
                   "[下载失败] 📝 安排延迟2秒上报(重试次数=%ld): name=%@, pkgName=%@, "
                   "errorCode=%ld, actionType = %@",
                   static_cast<long>(model->retryCount), orNil(model->name), pkg.c_str(),
                   static_cast<long>(error ? error->code : 0), orNil(model->actionType));
    Environment env = environment();
    FailedReportContext context;
    context.model = *model;
    context.error = error;
    context.networkReachable = env.networkReachable();
    context.extraParams = extra;
    context.dispatchBlock = std::make_shared<qan::dispatch::Timer>(
        *env.mainQueue, env.failureDelay, qan::dispatch::Duration::zero(),
        [pkg] { executeDelayedFailedReport(pkg); });
    std::shared_ptr<qan::dispatch::Timer> timer = context.dispatchBlock;
    {
        std::lock_guard lock(shared().pendingMutex);
        shared().pendingFailedReportContexts[pkg] = std::move(context);
    }
    timer->start();
    STORE_LOG_INFO(kTag, "[下载失败] ✅ 延迟任务已安排: pkgName=%@", pkg.c_str());
}

void QANDownloadInstallReporter::reportAppInstall(QANApkInfoModel* model,
                                                  const ExtraParams& extra) {
    if (!prepareRecordedEvent(model, "app_install")) return;
    model->isLocalInstallReady = false;
    const std::string& from = model->installFrom;
    if (!from.empty() && from != QANInstallFromStore) {
        saveLastVersionInfo(*model);
        STORE_LOG_WARN(kTag, "[安装上报-补全旧版本] pkg=%@, lastVersionCode=%@, lastVersionName=%@",
                       model->pkgName.c_str(), model->lastInstallVersionCode.c_str(),
                       model->lastInstallVersionName.c_str());
    }
    if (from == QANInstallFromInsideApp &&
        (!model->lastInstallVersionCode.empty() || !model->lastInstallVersionName.empty())) {
        reportAppUpdate(model, [model](QANDownloadInstallReportParams& params) {
            params.actionType = "1";
            model->actionType = "1";
            params.updateType = "3";
        });
    }
    if (from == QANInstallFromLocalInstall) model->actionType = "0";
    QANDownloadInstallReportParams params(model);
    if (extra) extra(params);
    STORE_LOG_INFO(kTag,
                   "[上报] 开始安装 name=%@, pkgName=%@, appId=%@, sessionId=%@, version=%@, "
                   "lastVersion=%@",
                   orEmptyMark(model->name), model->pkgName.c_str(), orEmptyMark(model->appId),
                   orEmptyMark(model->downloadSessionId), orEmptyMark(model->versionName),
                   orEmptyMark(model->lastInstallVersionName));
    reportEventInternal("app_install", params, true);
}

void QANDownloadInstallReporter::reportAppInstallFailed(QANApkInfoModel* model,
                                                        const std::optional<QANError>& error,
                                                        const ExtraParams& extra) {
    if (!prepareRecordedEvent(model, "app_install_failed")) return;
    send("app_install_failed", *model, extra, true, &error);
    reportLocalInstallResult(*model, "local_apk_install_error");
}

void QANDownloadInstallReporter::reportAppInstalled(QANApkInfoModel* model,
                                                    const ExtraParams& extra) {
    if (!prepareRecordedEvent(model, "app_installed")) return;
    if ((model->gameType == 21 || model->gameType == 22) &&
        getLastReportedState(model->pkgName) == "app_uninstalled") {
        STORE_LOG_INFO(kTag, "[dmg卸载后上报已安装] 跳过, pkgName=%@", model->pkgName.c_str());
        return;
    }
    send("app_installed", *model, extra, true);
    reportLocalInstallResult(*model, "local_apk_install_success");
}

void QANDownloadInstallReporter::reportAppUpdate(QANApkInfoModel* model, const ExtraParams& extra) {
    if (!usable(model)) {
        STORE_LOG_ERROR(kTag, "[上报] 更新应用失败: model 或 pkgName 为空");
        return;
    }
    if (isDuplicateEvent("app_update", model->pkgName)) return;
    ensureDownloadSessionId(*model);
    saveLastVersionInfo(*model);
    QANDownloadInstallReportParams params(model);
    const std::string& pkg = model->pkgName;
    if (std::optional<InstallApkInfo> installed = getInstallApkInfoForPkgName(pkg)) {
        const int64_t type = installed->installedApkUpdateType;
        if (type == 2) {
            params.updateType = "4";
            STORE_LOG_INFO(kTag, "[更新类型判断] 强制更新: pkgName=%@, updateType=%@", pkg.c_str(),
                           "4");
        } else if (type == 1) {
            params.updateType = "2";
            STORE_LOG_INFO(kTag, "[更新类型判断] 静默更新: pkgName=%@, updateType=%@", pkg.c_str(),
                           "2");
        } else {
            STORE_LOG_INFO(kTag,
                           "[更新类型判断] 未知更新类型: pkgName=%@, installedApkUpdateType=%lu",
                           pkg.c_str(), static_cast<unsigned long>(type));
        }
    }
    if (extra) extra(params);
    reportEventInternal("app_update", params, true);
}

void QANDownloadInstallReporter::reportAppUninstall(QANApkInfoModel* model,
                                                    const ExtraParams& extra) {
    if (prepareRecordedEvent(model, "app_uninstall")) send("app_uninstall", *model, extra, true);
}

void QANDownloadInstallReporter::reportAppUninstalled(QANApkInfoModel* model,
                                                      const ExtraParams& extra) {
    if (!prepareRecordedEvent(model, "app_uninstalled")) return;
    send("app_uninstalled", *model, extra, true);
    clearDownloadSessionId(*model);
}

void QANDownloadInstallReporter::reportAppUninstallFailed(QANApkInfoModel* model,
                                                          const std::optional<QANError>& error,
                                                          const ExtraParams& extra) {
    if (prepareRecordedEvent(model, "app_uninstall_failed")) {
        send("app_uninstall_failed", *model, extra, true, &error);
    }
}

void QANDownloadInstallReporter::reportAppDeleteTask(QANApkInfoModel* model,
                                                     const ExtraParams& extra) {
    if (usable(model)) cancelPendingFailedReport(model->pkgName);
    if (!prepareRecordedEvent(model, "app_delete_task")) return;
    send("app_delete_task", *model, extra, true);
    // A cancelled first download ends its session; a cancelled update keeps it.
    if (model->lastInstallVersionCode.empty() && model->lastInstallVersionName.empty()) {
        clearDownloadSessionId(*model);
    }
}

void QANDownloadInstallReporter::ensureDownloadSessionId(QANApkInfoModel& model) {
    if (model.pkgName.empty() || !model.downloadSessionId.empty()) return;
    STORE_LOG_INFO(
        kTag,
        "downloadSessionId为空，尝试补全downloadSessionId和上个版本信息。pkg=%@, sessionId=%@",
        model.pkgName.c_str(), "nil");
    saveLastVersionInfo(model);
    std::optional<InstallApkInfo> installed = getInstallApkInfoForPkgName(model.pkgName);
    if (installed && !installed->downloadSessionId.empty()) {
        model.downloadSessionId = installed->downloadSessionId;
        STORE_LOG_INFO(kTag, "[补全SessionId-从缓存] pkg=%@, sessionId=%@", model.pkgName.c_str(),
                       model.downloadSessionId.c_str());
        return;
    }
    model.downloadSessionId = generateDownloadSessionId(&model).value_or("");
    STORE_LOG_WARN(kTag, "[补全SessionId-新建] pkg=%@, sessionId=%@", model.pkgName.c_str(),
                   model.downloadSessionId.c_str());
}

std::optional<std::string> QANDownloadInstallReporter::generateDownloadSessionId(
    const QANApkInfoModel* model) {
    if (!usable(model)) {
        STORE_LOG_ERROR(kTag, "[生成SessionId失败] model 或 pkgName 为空");
        return std::nullopt;
    }
    Environment env = environment();
    char tail[64];
    std::snprintf(tail, sizeof tail, "_%.0f_%ld", env.now(),
                  static_cast<long>(env.random32() % 10000));
    return model->pkgName + tail;
}

void QANDownloadInstallReporter::clearDownloadSessionId(QANApkInfoModel& model) {
    if (model.downloadSessionId.empty()) return;
    STORE_LOG_INFO(kTag, "[清除SessionId] pkg=%@, sessionId=%@", model.pkgName.c_str(),
                   model.downloadSessionId.c_str());
    model.downloadSessionId.clear();
    model.lastInstallVersionCode.clear();
    model.lastInstallVersionName.clear();
}

void QANDownloadInstallReporter::saveLastVersionInfo(QANApkInfoModel& model) {
    if (model.pkgName.empty()) return;
    std::optional<InstallApkInfo> installed = getInstallApkInfoForPkgName(model.pkgName);
    if (installed && installed->isInstallInEngine) {
        model.lastInstallVersionCode = installed->versionCode;
        model.lastInstallVersionName = installed->versionName;
        STORE_LOG_INFO(kTag, "[保存旧版本信息] pkg=%@, lastVersionCode=%@, lastVersionName=%@",
                       model.pkgName.c_str(), model.lastInstallVersionCode.c_str(),
                       model.lastInstallVersionName.c_str());
        return;
    }
    model.lastInstallVersionCode.clear();
    model.lastInstallVersionName.clear();
    STORE_LOG_INFO(kTag, "[保存旧版本信息] pkg=%@ 未找到已安装版本，设置为空",
                   model.pkgName.c_str());
}

std::optional<InstallApkInfo> QANDownloadInstallReporter::getInstallApkInfoForPkgName(
    const std::string& pkgName) {
    if (pkgName.empty()) return std::nullopt;
    return environment().installedRecord(pkgName);
}

void QANDownloadInstallReporter::cancelPendingFailedReport(const std::string& pkgName) {
    std::optional<FailedReportContext> context;
    {
        std::lock_guard lock(shared().pendingMutex);
        auto found = shared().pendingFailedReportContexts.find(pkgName);
        if (found == shared().pendingFailedReportContexts.end()) return;
        context = std::move(found->second);
        shared().pendingFailedReportContexts.erase(found);
    }
    if (context->dispatchBlock) {
        context->dispatchBlock->cancel();
        STORE_LOG_INFO(kTag, "[取消延迟上报] ✅ 已取消延迟任务: pkgName=%@", pkgName.c_str());
    } else {
        STORE_LOG_WARN(kTag, "[取消延迟上报] 延迟任务不存在: pkgName=%@", pkgName.c_str());
    }
    STORE_LOG_INFO(kTag, "[取消延迟上报] 已清理context: pkgName=%@", pkgName.c_str());
    // The context (and its timer) goes here, outside the lock: a timer being destroyed waits
    // for its running callback, which takes the lock.
}

bool QANDownloadInstallReporter::hasPendingFailedReport(const std::string& pkgName) {
    std::lock_guard lock(shared().pendingMutex);
    return shared().pendingFailedReportContexts.count(pkgName) > 0;
}

void QANDownloadInstallReporter::executeDelayedFailedReport(const std::string& pkgName) {
    STORE_LOG_INFO(kTag, "[延迟上报] ⏰ 延迟时间到,开始执行: pkgName=%@", pkgName.c_str());
    std::optional<FailedReportContext> context;
    {
        std::lock_guard lock(shared().pendingMutex);
        auto found = shared().pendingFailedReportContexts.find(pkgName);
        if (found != shared().pendingFailedReportContexts.end()) {
            context = std::move(found->second);
            shared().pendingFailedReportContexts.erase(found);
        }
    }
    if (!context) {
        STORE_LOG_WARN(kTag, "[延迟上报] ❌ 任务已被取消或不存在: pkgName=%@", pkgName.c_str());
        return;
    }
    if (!isDuplicateEvent("app_download_failed", pkgName)) {
        QANApkInfoModel& model = context->model;
        ensureDownloadSessionId(model);
        QANDownloadInstallReportParams params(&model);
        setErrorParams(params, context->error, context->networkReachable);
        if (context->extraParams) context->extraParams(params);
        reportEventInternal("app_download_failed", params, true);
    }
    STORE_LOG_INFO(kTag, "[延迟上报] 🧹 已清理context: pkgName=%@", pkgName.c_str());
}

void QANDownloadInstallReporter::setErrorParams(QANDownloadInstallReportParams& params,
                                                const std::optional<QANError>& error,
                                                bool networkReachable) {
    if (!error || !*error) return;
    params.errorCode =
        networkReachable ? std::to_string(error->code) : "NONET_" + std::to_string(error->code);
    params.errorDomain = error->domain;
    if (!error->message.empty()) params.errorMessage = error->message;
}

bool QANDownloadInstallReporter::isDuplicateEvent(const std::string& eventCode,
                                                  const std::string& pkgName) {
    if (eventCode.empty() || pkgName.empty()) return false;
    if (getLastReportedState(pkgName) != eventCode) return false;
    STORE_LOG_WARN(kTag, "[防重] 事件已上报过，跳过: eventCode=%@, pkgName=%@", eventCode.c_str(),
                   pkgName.c_str());
    return true;
}

void QANDownloadInstallReporter::reportEventInternal(const std::string& eventCode,
                                                     const QANDownloadInstallReportParams& params,
                                                     bool shouldUpdateState) {
    if (eventCode.empty()) {
        STORE_LOG_ERROR(kTag, "[上报失败] eventCode 或 params 为空");
        return;
    }
    const nlohmann::json sent = params.reportParams();
    environment().report(eventCode, sent, false);
    if (shouldUpdateState && params.pkgname && !params.pkgname->empty()) {
        updateLastReportedState(*params.pkgname, eventCode);
        STORE_LOG_INFO(kTag, "[更新上报状态] pkg=%@, lastReportedEvent=%@", params.pkgname->c_str(),
                       eventCode.c_str());
    }
    STORE_LOG_VERBOSE(kTag, "[上报] %@ params=%@", eventCode.c_str(), sent.dump().c_str());
}

std::optional<std::string> QANDownloadInstallReporter::getLastReportedState(
    const std::string& pkgName) {
    std::lock_guard lock(shared().lastReportedMutex);
    auto found = shared().lastReportedStates.find(pkgName);
    if (found == shared().lastReportedStates.end()) return std::nullopt;
    return found->second;
}

void QANDownloadInstallReporter::updateLastReportedState(const std::string& pkgName,
                                                         const std::string& state) {
    std::size_t removed = 0;
    {
        std::lock_guard lock(shared().lastReportedMutex);
        auto& states = shared().lastReportedStates;
        if (states.size() >= kLastReportedLimit && states.count(pkgName) == 0) {
            // The first half of the keys, in the map's own (sorted) order.
            removed = states.size() / 2;
            states.erase(states.begin(), std::next(states.begin(), static_cast<long>(removed)));
        }
        states[pkgName] = state;
    }
    if (removed > 0) {
        STORE_LOG_WARN(kTag, "[内存清理] lastReportedStates 超过限制(%lu)，已清理%lu条记录",
                       static_cast<unsigned long>(kLastReportedLimit),
                       static_cast<unsigned long>(removed));
    }
}

void QANDownloadInstallReporter::clearLastReportedState(const std::string& pkgName) {
    std::lock_guard lock(shared().lastReportedMutex);
    shared().lastReportedStates.erase(pkgName);
}

std::size_t QANDownloadInstallReporter::lastReportedCount() {
    std::lock_guard lock(shared().lastReportedMutex);
    return shared().lastReportedStates.size();
}
