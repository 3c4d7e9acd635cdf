#include "StorvaneApp/StoreIpcActions.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "QANLongLink/LongLinkMessages.h"
#include "StoreLog.h"
#include "StorvaneApp/QANRoutes.h"
#include "StorvaneApp/StoreAlerts.h"
#include "StorvaneCore/EngineIsDeadReporter.h"
#include "StorvaneCore/QANDownloadInstallReporter.h"
#include "StorvaneEngine/EngineExclusiveManager.h"
#include "StorvaneEngine/EngineModule.h"
#include "StorvaneEngine/EngineMonitors.h"
#include "StorvaneEngine/EngineStateManager.h"
#include "StorvaneEngine/QANSocketDataSender.h"
#include "StorvanePackages/QANApkPackage.h"
#include "StorvanePackages/QANApkUpdateManager.h"
#include "StorvaneSystemHealth/SystemHealthWindows.h"
#include "StorvaneUpdates/UpdateServices.h"
#include "qan/dispatch/main_loop.h"

namespace ipc {

namespace {

constexpr const char* kTag = "QAN_IPC";
constexpr const char* kExePrefix = "com.velmora.macexe.";

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

QANStoreReportSink& installedSink() {
    static QANStoreReportSink sink;
    return sink;
}

void report(const std::string& code, const nlohmann::json& params) {
    QANStoreReportSink sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = installedSink();
    }
    if (!sink) sink = QANFacadeReportSink();
    sink(code, params, false);
}

bool isTrueText(const std::string& value) {
    if (value == "true" || value == "YES") return true;
    try {
        std::size_t used = 0;
        const double number = std::stod(value, &used);
        return used == value.size() && number != 0;
    } catch (const std::exception&) {
        return false;
    }
}

int64_t gameTypeOf(const QANSocketMsgData& msg) { return msg.from == "wine" ? 23 : 1; }

void onMain(std::function<void()> task) { qan::dispatch::mainQueue().async(std::move(task)); }

void engineInstallAppHandle(const QANSocketMsgData& msg) {
    STORE_LOG_INFO(kTag, "receive Engine install app, from=%@", msg.from.c_str());
    if (!msg.info) return;
    const std::optional<std::string> pkg = getInfoData(msg, "packageName");
    if (!pkg) {
        STORE_LOG_WARN(kTag, "engineInstallAppHandle: packageName 为空或不存在，忽略");
        return;
    }
    std::optional<QANApkPackage::EngineInfo> details;
    if (msg.from == "wine") {
        details = QANApkPackage::EngineInfo();
        std::string keys;
        for (const auto& [key, value] : *msg.info) {
            if (key.empty()) continue;
            (*details)[key] = value;
            keys += (keys.empty() ? "" : ",") + key;
        }
        STORE_LOG_INFO(kTag, "[EXE引擎安装回调] 解析完整info, keys=%@", keys.c_str());
    }
    STORE_LOG_INFO(kTag, "engineInstallAppHandle: pkg=%@, error_code=%lld", pkg->c_str(),
                   static_cast<long long>(msg.error_code));
    std::optional<QANError> error;
    if (msg.error_code != 0) error = QANError{"ipc", msg.error_code, ""};
    QANApkPackage::shared().updateEngineInstalledApp(*pkg, details, error, gameTypeOf(msg));
}

void engineUninstallAppHandle(const QANSocketMsgData& msg) {
    const std::optional<std::string> pkg = getInfoData(msg, "packageName");
    if (!pkg) {
        STORE_LOG_WARN(kTag, "engineUninstallAppHandle: packageName 为空或不存在，忽略");
        return;
    }
    QANApkPackage::shared().updateEngineUninstallApp(
        *pkg, getInfoData(msg, "callingPackageName").value_or(""), gameTypeOf(msg));
}

void engineIsReadyHandle(const QANSocketMsgData& msg) {
    const std::string process = getEngineProcessName(msg);
    STORE_LOG_INFO(kTag, "engineIsReady: %@", process.c_str());
    const bool isWine = process == "wine";
    std::optional<nlohmann::json> versions;
    std::string reportUUID;
    if (!isWine && msg.info) {
        versions = nlohmann::json::object();
        for (const char* key :
             {"emuVersionCode", "minVmsDtaSupportEngineVersionCode", "versionCode"}) {
            if (auto value = getInfoData(msg, key)) (*versions)[key] = *value;
        }
        reportUUID = getInfoData(msg, "reportUUID").value_or("");
    }
    EngineModule::sharedInstance().handleEngineIsReady(isWine, versions, reportUUID);
}

void fetchInstalledAppsCallBack(const QANSocketMsgData& msg) {
    if (!msg.info) return;
    const std::optional<std::string> retCode = getInfoData(msg, "retCode");
    if (!retCode) {
        STORE_LOG_WARN(kTag, "fetchInstalledAppsCallBack: retCode 不存在，忽略");
        return;
    }
    if (*retCode != "0") {
        STORE_LOG_INFO(kTag, "fetchInstalledApps: retCode=%@", retCode->c_str());
        return;
    }
    const bool exe = msg.from == "wine";
    STORE_LOG_INFO(kTag, "fetchInstalledAppsCallBack from=%@, isExeEngine=%@", msg.from.c_str(),
                   exe ? "YES" : "NO");
    const std::optional<std::string> list = getInfoData(msg, "appList");
    if (!list) {
        STORE_LOG_INFO(kTag, "appListStr is empty or not exist");
        QANApkPackage::shared().updateInstalledInEngineStatus(nlohmann::json::array(),
                                                              gameTypeOf(msg));
        return;
    }
    nlohmann::json apps = nlohmann::json::parse(*list, nullptr, false);
    if (apps.is_discarded()) {
        STORE_LOG_ERROR(kTag, "appList JSON解析失败：%@", "not JSON");
        return;
    }
    STORE_LOG_INFO(kTag, "fetchInstalledAppsCallBack appList count=%lu, isExeEngine=%@",
                   static_cast<unsigned long>(apps.is_array() ? apps.size() : 0),
                   exe ? "YES" : "NO");
    QANApkPackage::shared().updateInstalledInEngineStatus(apps, gameTypeOf(msg));
    QANApkUpdateManager::shared().refreshUpdateStateOnce();
}

void handleStartEngine(const QANSocketMsgData& msg) {
    const std::string process = getEngineProcessName(msg);
    const bool allowBackground =
        isTrueText(getInfoData(msg, "allow_background_engine_start").value_or(""));
    STORE_LOG_INFO(kTag, "handleStartEngine processType:%@ allowBackgroundStart=%@",
                   process.c_str(), allowBackground ? "YES" : "NO");
    const std::string from = msg.from;
    EngineModule::sharedInstance().startEngine(
        process == "wine", "外部消息启动", allowBackground,
        [from, process](int code, const std::string& message) {
            STORE_LOG_INFO(kTag, "handleStartEngine res:%d msg:%@ from:%@ processType:%@", code,
                           message.c_str(), from.c_str(), process.c_str());
        });
}

void handleEngineReadyTimeout(const QANSocketMsgData& msg) {
    const std::string process = getEngineProcessName(msg);
    STORE_LOG_INFO(kTag, "handleEngineReadyTimeout: %@", process.c_str());
    const std::string reportUUID =
        process == "engine" ? getInfoData(msg, "reportUUID").value_or("") : "";
    report("engine_ready_timeout",
           {{"reportUUID", reportUUID},
            {"engine_type", process == "wine" ? "wine" : "android"},
            {"available_memory",
             EngineModule::sharedInstance().getLaunchAvailableMemoryForReportUUID(reportUUID)}});
}

void handleDisconnect(const QANSocketMsgData& msg) {
    const std::string name = msg.from;
    STORE_LOG_INFO(kTag, "handleDisconnect:%@", name.c_str());
    QANDownloadInstallReporter::reportExitApp(nullptr, name);
    QANApkUpdateManager::shared().installUpdateAPKWhenDisconnected(name);
    QANRemoteEngineResourceBizLogic::sharedInstance().handleProcessDisconnected(name);
    onMain([name] {
        if (EnvironmentCheckWindowController::closeWindowIfMatchPkgName(name)) {
            STORE_LOG_INFO(kTag, "[应用退出] 已关闭环境检测弹窗，包名:%@", name.c_str());
        }
    });
    STORE_LOG_INFO(kTag, "[%@]有进程退出, 尝试启动空闲计时器", name.c_str());
    const bool ours = name == "engine" || name == "wine" || name == "appstore" ||
                      name == "service" || name.rfind(kExePrefix, 0) == 0;
    if (!ours) {
        STORE_LOG_INFO(kTag, "APK应用退出, 启动空闲计时器");
        QANEngineTerminateMonitor::sharedInstance().onAppClosed();
        QANApkEngineGreyRolloutController::sharedInstance().onApkAppClosed();
    }
}

void handleJumpToAppDetail(const QANSocketMsgData& msg) {
    STORE_LOG_INFO(kTag, "handleJumpToAppDetail from:%@", msg.from.c_str());
    QANRoutes::routeURLWithModule("main", "detail", std::nullopt,
                                  nlohmann::json{{"package_name", msg.from}});
}

void handlePopupSelectionResult(const QANSocketMsgData& msg) {
    const auto confirmed = getInfoData(msg, "confirmed");
    const auto dialogType = getInfoData(msg, "dialogType");
    const auto pkg = getInfoData(msg, "packageName");
    if (!confirmed || !dialogType || !pkg) return;
    if (*dialogType == "needUpdateAppWindow" && *confirmed == "0") {
        QANApkUpdateManager::shared().installUpdateApkWhenUserChoose(*pkg, false);
    }
}

void handleEngineExited(const QANSocketMsgData& msg) {
    const std::string process = getEngineProcessName(msg);
    if (process == "wine" || process == "engine") {
        EngineModule::sharedInstance().handleEngineProcessExited(process == "wine");
    }
}

void handleShowEngineExitDialog(const QANSocketMsgData&) {
    onMain([] {
        StoreAlerts::Request alert;
        alert.message = "应用即将关闭";
        alert.informativeText = "抱歉，应用响应超时，即将为您关闭，您可稍后重新启动。";
        alert.buttons = {"确定"};
        StoreAlerts::shared().run(alert);
        STORE_LOG_INFO(kTag, "引擎退出弹窗已关闭");
    });
}

void handleActivateEnvironmentCheckWindow(const QANSocketMsgData& msg) {
    STORE_LOG_INFO(kTag, "handleActivateEnvironmentCheckWindow from:%@", msg.from.c_str());
    onMain([] { EnvironmentCheckWindowController::activateWindowIfVisible(); });
}

void handleReportEngineExit(const QANSocketMsgData&) {
    STORE_LOG_INFO(kTag, "收到引擎挂起退出上报通知，开启上报");
    EngineIsDeadReporter([](const std::string& code, const nlohmann::json& params, bool) {
        report(code, params);
    }).doEngineIsDeadReport();
}

void handleShortcutUninstall(const QANSocketMsgData& msg) {
    STORE_LOG_INFO(kTag, "handleShortcutUninstall");
    if (!msg.info) return;
    const std::optional<std::string> shortcut = getInfoData(msg, "shortcutName");
    if (!shortcut) {
        STORE_LOG_INFO(kTag, "handleShortcutUninstall no shortcutName/appName or value empty");
        return;
    }
    std::string pkg;
    for (const InstallApkInfo& app : QANApkPackage::shared().installedApps()) {
        if (app.shortcutAppName == *shortcut) {
            pkg = app.pkgName;
            break;
        }
    }
    if (pkg.empty()) {
        STORE_LOG_INFO(kTag, "handleShortcutUninstall cannot find pkgName for shortcutName:%@",
                       shortcut->c_str());
        return;
    }
    STORE_LOG_INFO(kTag, "handleShortcutUninstall shortcutName:%@ pkgName:%@", shortcut->c_str(),
                   pkg.c_str());
    if (QANApkPackage::shared().shouldIgnoreShortcutUninstallForPkgName(pkg)) {
        STORE_LOG_INFO(kTag,
                       "handleShortcutUninstall ignore due to internal operation, shortcutName:%@ "
                       "pkgName:%@",
                       shortcut->c_str(), pkg.c_str());
        return;
    }
    QANApkPackage::shared().uninstallApp(
        pkg, false,
        [](const std::optional<InstallApkInfo>&, int64_t code, const std::string& error) {
            STORE_LOG_INFO(kTag, "handleShortcutUninstall retCode:%ld errorMessage:%@",
                           static_cast<long>(code), error.c_str());
        });
}

void handleReportEngineClose(const QANSocketMsgData& msg) {
    STORE_LOG_INFO(kTag, "收到引擎退出通知，开启上报");
    if (!msg.info) {
        STORE_LOG_WARN(kTag, "handleReportEngineClose: info 为空，跳过上报");
        return;
    }
    const std::string exitCode = getInfoData(msg, "errorcode").value_or("unknown");
    const std::string ready = getInfoData(msg, "engineready").value_or("unknown");
    const std::string engineType = getInfoData(msg, "engine_type").value_or("");
    const std::string type = engineType == "wine" ? "wine" : "android";
    const std::string reportUUID =
        engineType == "engine" ? getInfoData(msg, "reportUUID").value_or("") : "";
    STORE_LOG_INFO(kTag, "handleReportEngineClose: exitCode=%@, engineReady=%@, type=%@",
                   exitCode.c_str(), ready.c_str(), type.c_str());
    report("engine_process_exit", {{"error_code", exitCode},
                                   {"engineready", ready},
                                   {"reportUUID", reportUUID},
                                   {"engine_type", type}});
}

void handleEngineIsQuitting(const QANSocketMsgData& msg) {
    const std::string process = getEngineProcessName(msg);
    if (process != "wine" && process != "engine") return;
    onMain([process] {
        EngineStateManager::sharedInstance().markEngineAsTerminating(process == "wine");
    });
}

void handleCheckExclusiveForOpenApp(const QANSocketMsgData& msg) {
    const std::string pkg = msg.from;
    const std::string target = getEngineProcessName(msg);
    const bool wineHadStartedApp = target == "wine" && getWineHadStartedApp(msg);
    const int32_t requesterPid = getRequesterPid(msg);
    STORE_LOG_INFO(kTag,
                   "[互斥检查] 收到 Service 互斥检查请求，pkgName=%@，engineType=%@，"
                   "wineHadStartedApp=%d，requesterPid=%d",
                   pkg.c_str(), target.c_str(), wineHadStartedApp ? 1 : 0, requesterPid);
    EngineExclusiveManager::sharedInstance().checkAllExclusiveForOpenApp(
        pkg, target, wineHadStartedApp, requesterPid,
        [pkg, target](uint64_t result, bool canProceed) {
            STORE_LOG_INFO(kTag, "[互斥检查] 检查完成，pkgName=%@，result=%lu，canProceed=%d",
                           pkg.c_str(), static_cast<unsigned long>(result), canProceed ? 1 : 0);
            QANSocketDataSender::sendMessage("checkExclusiveForOpenAppResult",
                                             nlohmann::json{{"result", std::to_string(result)},
                                                            {"canProceed", canProceed ? "1" : "0"},
                                                            {"engine_type", target},
                                                            {"original_from", pkg}},
                                             "service");
        });
}

void handleEngineRequestOpenApp(const QANSocketMsgData& msg) {
    STORE_LOG_INFO(kTag, "[引擎请求打开应用] 收到 engineRequestOpenApp 消息");
    if (!msg.info) {
        STORE_LOG_WARN(kTag, "[引擎请求打开应用] 消息 info 为空，忽略");
        return;
    }
    const std::optional<std::string> pkg = getInfoData(msg, "packageName");
    if (!pkg) {
        STORE_LOG_WARN(kTag, "[引擎请求打开应用] packageName 为空或不存在，忽略");
        return;
    }
    STORE_LOG_INFO(kTag, "[引擎请求打开应用] packageName=%@", pkg->c_str());
    const int64_t gameType = gameTypeOf(msg);
    std::optional<QANApkPackage::EngineInfo> details;
    if (msg.info->size() >= 2) {
        details = QANApkPackage::EngineInfo(msg.info->begin(), msg.info->end());
        std::string keys;
        for (const auto& [key, value] : *details) keys += (keys.empty() ? "" : ",") + key;
        STORE_LOG_INFO(kTag, "[引擎请求打开应用] 解析引擎信息, keys=%@, gameType=%ld", keys.c_str(),
                       static_cast<long>(gameType));
    }
    const std::string package = *pkg;
    onMain([package, details, gameType] {
        QANApkPackage::shared().openAppIfNeededInstallShortcut(package, std::nullopt, details,
                                                               gameType, true);
        STORE_LOG_INFO(kTag, "[引擎请求打开应用] 已触发打开应用，packageName=%@", package.c_str());
    });
}

void handleRemotePushForward(const QANSocketMsgData& msg) {
    if (!msg.info) {
        STORE_LOG_WARN(kTag, "[远程推送] 消息 info 为空，忽略");
        return;
    }
    const std::optional<std::string> text = getInfoData(msg, "push_item");
    if (!text) {
        STORE_LOG_WARN(kTag, "[远程推送] 消息体为空，忽略");
        return;
    }
    const nlohmann::json parsed = nlohmann::json::parse(*text, nullptr, false);
    std::optional<TaskMessageReponseItem> item;
    if (!parsed.is_discarded()) item = TaskMessageReponseItem::fromJson(parsed);
    if (!item) {
        STORE_LOG_ERROR(kTag, "[远程推送] 消息体解析失败：%@", "not a push item");
        return;
    }
    STORE_LOG_INFO(kTag, "[远程推送] 收到 Service 转发，taskId=%@，businessId=%@，type=%ld",
                   item->taskId.value_or("").c_str(), item->businessId.value_or("").c_str(),
                   static_cast<long>(item->type));
    QANRemotePushManager::sharedManager().handlePushItemFromIPC(*item);
}

}  // namespace

std::optional<std::string> getInfoData(const QANSocketMsgData& msg, const std::string& key) {
    if (!msg.info) return std::nullopt;
    const auto found = msg.info->find(key);
    if (found == msg.info->end() || found->second.empty()) return std::nullopt;
    return found->second;
}

std::string getEngineProcessName(const QANSocketMsgData& msg) {
    const std::optional<std::string> type = getInfoData(msg, "engine_type");
    if (type && (*type == "engine" || *type == "wine")) return *type;
    return msg.from;
}

bool getWineHadStartedApp(const QANSocketMsgData& msg) {
    const std::optional<std::string> value = getInfoData(msg, "wine_had_started_app");
    return value && isTrueText(*value);
}

int32_t getRequesterPid(const QANSocketMsgData& msg) {
    const std::optional<std::string> value = getInfoData(msg, "requester_pid");
    if (!value) return 0;
    try {
        std::size_t used = 0;
        const long pid = std::stol(*value, &used, 10);
        if (used != value->size() || pid < 0 || pid > INT32_MAX) throw std::invalid_argument("pid");
        return static_cast<int32_t>(pid);
    } catch (const std::exception& e) {
        STORE_LOG_INFO(kTag, "[消息解析] 解析 requester_pid 失败（%@），使用默认值 0", e.what());
        return 0;
    }
}

void setReportSink(QANStoreReportSink sink) {
    std::lock_guard lock(sinkMutex());
    installedSink() = std::move(sink);
}

const std::map<std::string, MessageHandler>& messageHandlers() {
    static const std::map<std::string, MessageHandler> table = {
        {"engineInstallApp", engineInstallAppHandle},
        {"engineUninstallApp", engineUninstallAppHandle},
        {"engineIsReady", engineIsReadyHandle},
        {"fetchInstalledAppsCallBack", fetchInstalledAppsCallBack},
        {"startEngine", handleStartEngine},
        {"engineReadyTimeout", handleEngineReadyTimeout},
        {"disconnect", handleDisconnect},
        {"jumpToAppDetail", handleJumpToAppDetail},
        {"tipsWindowSelection", handlePopupSelectionResult},
        {"appStoreMessageEngineExited", handleEngineExited},
        {"appStoreMessageShowEngineExitDialog", handleShowEngineExitDialog},
        {"activateEnvironmentCheckWindow", handleActivateEnvironmentCheckWindow},
        {"appStoreMessageReportEngineExit", handleReportEngineExit},
        {"shortcutUninstall", handleShortcutUninstall},
        {"appStoreMessageReportEngineProcessExit", handleReportEngineClose},
        {"engineIsQuitting", handleEngineIsQuitting},
        {"checkExclusiveForOpenApp", handleCheckExclusiveForOpenApp},
        {"engineRequestOpenApp", handleEngineRequestOpenApp},
        {"remotePushForward", handleRemotePushForward},
    };
    return table;
}

}  // namespace ipc
