#include "Servalo/Handler/ServaloMessageHandler.h"

#include <climits>

#include "Servalo/Handler/QANMessageUtils.h"
#include "Servalo/Handler/QANUpdateManager.h"
#include "Servalo/Handler/ShortcutRelaunch.h"
#include "Servalo/ServaloLog.h"
#include "Servalo/message_fields.h"
#include "Servalo/service_messages.h"

namespace servalo::handler {

namespace msg = servalo::messages;

namespace {

std::optional<nlohmann::json> requestIdOf(const nlohmann::json& message) {
    auto it = message.find("request_id");
    if (it == message.end()) return std::nullopt;
    return *it;
}

// An interval as the engine sent it; nothing when missing, not positive or out of range, so
// the monitor keeps its own default instead of checking at a zero interval.
std::optional<int32_t> intervalOf(const nlohmann::json& info, const char* key) {
    auto value = fields::integer(info, key);
    if (!value || *value <= 0 || *value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(*value);
}

}  // namespace

ServaloMessageHandler& ServaloMessageHandler::shared() {
    static ServaloMessageHandler handler;
    return handler;
}

void ServaloMessageHandler::setHooks(Hooks hooks) {
    std::lock_guard lock(lock_);
    hooks_ = std::move(hooks);
}

void ServaloMessageHandler::setCenter(std::shared_ptr<ServiceCenter> center) {
    std::lock_guard lock(lock_);
    center_ = std::move(center);
}

std::shared_ptr<ServiceCenter> ServaloMessageHandler::center() const {
    std::lock_guard lock(lock_);
    return center_;
}

ServaloMessageHandler::Hooks ServaloMessageHandler::hooks() const {
    std::lock_guard lock(lock_);
    return hooks_;
}

void ServaloMessageHandler::handleMessage(const nlohmann::json& message, std::string_view,
                                          const std::optional<ConnectionInfo>& sender) {
    if (!message.is_object()) {
        SERVALO_LOG(LogLevel::Warn, "[ServaloMessageHandler]消息异常");
        return;
    }
    const std::string action = fields::text(message, "action");
    if (action.empty()) {
        SERVALO_LOG(LogLevel::Warn, "[ServaloMessageHandler]消息action异常");
        return;
    }
    if (action == "update" || action == "resetUpdate" || action == "restartAppStore") {
        if (!fromRegisteredStore(sender, action)) return;
        QANUpdateManager* manager = hooks().updateManager;
        if (manager == nullptr) return;
        if (action == "update") {
            manager->updateInfo(fields::info(message));
        } else if (action == "resetUpdate") {
            manager->updateInfo(std::nullopt);
        } else {
            manager->setNeedRestartMarket(true);
        }
    } else if (action == "getLinkPackageList") {
        handleGetLinkPackageList(message);
    } else if (action == "getPackageConnectState") {
        handleGetPackageConnectState(message);
    } else if (action == "getEnginePendingCount") {
        handleGetEnginePendingCount(message);
    } else if (action == "engineHeartBeat") {
        handleEngineHeartBeat(message);
    } else if (action == "enginePong") {
        handleEnginePong();
    } else if (action == "checkExclusiveForOpenAppResult") {
        if (auto hook = hooks().exclusiveCheckResult) hook(message);
    } else if (action == "domainProbeResult") {
        if (fromRegisteredStore(sender, action)) handleDomainProbeResult(message);
    } else if (action == "relaunchShortcut") {
        handleRelaunchShortcut(message, sender);
    }
}

bool ServaloMessageHandler::fromRegisteredStore(const std::optional<ConnectionInfo>& sender,
                                                const std::string& action) const {
    auto centre = center();
    auto store = centre ? centre->clientConnFromProcess(msg::kStore) : std::nullopt;
    const bool ok = sender && store && sender->processType == msg::kStore &&
                    sender->socketFd == store->socketFd && sender->processPID == store->processPID;
    if (!ok) {
        SERVALO_LOG(LogLevel::Warn, "[ServaloMessageHandler] %s 只接受已注册的商店连接，忽略",
                    action.c_str());
    }
    return ok;
}

void ServaloMessageHandler::respond(const nlohmann::json& request, const std::string& action,
                                    const nlohmann::json& info) {
    auto centre = center();
    if (!centre) return;
    nlohmann::json reply = QANMessageUtils::generateMessageInfo("response", action, msg::kStore,
                                                                "0", info, requestIdOf(request));
    if (auto bytes = QANMessageUtils::generateData(reply)) {
        centre->forwardMessageTo(msg::kStore, *bytes);
    }
}

void ServaloMessageHandler::handleGetLinkPackageList(const nlohmann::json& message) {
    auto centre = center();
    if (!centre) return;
    const auto roles = centre->getPackageList();
    std::string joined;
    for (const std::string& role : roles) {
        if (!joined.empty()) joined += ",";
        joined += role;
    }
    respond(message, "getLinkPackageList",
            {{"pkgNameList", joined}, {"pkgNameCount", std::to_string(roles.size())}});
}

void ServaloMessageHandler::handleGetPackageConnectState(const nlohmann::json& message) {
    auto centre = center();
    if (!centre) return;
    const std::string name = fields::text(fields::info(message), "name");
    const nlohmann::json id = requestIdOf(message).value_or(nlohmann::json());
    SERVALO_LOG(LogLevel::Info, "[handleGetPackageConnectState]name:%s requestId:%s", name.c_str(),
                id.is_string() ? id.get_ref<const std::string&>().c_str() : "");
    const bool connected = !name.empty() && centre->isProcessRegister(name);
    respond(message, "getPackageConnectState", {{"name", name}, {"result", connected ? "1" : "0"}});
}

void ServaloMessageHandler::handleGetEnginePendingCount(const nlohmann::json& message) {
    auto centre = center();
    if (!centre) return;
    std::string role = fields::text(fields::info(message), "engine_type");
    if (role.empty()) role = msg::kEngine;
    SERVALO_LOG(LogLevel::Info, "[ServaloMessageHandler]查询 %s 的等待回复消息数量", role.c_str());
    const std::size_t count = centre->getPendingRequestCountForEngine(role);
    respond(message, "getEnginePendingCount",
            {{"engine_type", role}, {"pending_count", std::to_string(count)}});
}

void ServaloMessageHandler::handleEngineHeartBeat(const nlohmann::json& message) {
    SERVALO_LOG(LogLevel::Info, "[ServaloMessageHandler]收到来自 engine 的心跳消息");
    const Hooks h = hooks();
    bool expected = true;
    if (isFirstHeartBeat_.compare_exchange_strong(expected, false)) {
        SERVALO_LOG(LogLevel::Info, "[ServaloMessageHandler]首次上报，初始化相关数据");
        const nlohmann::json& info = fields::info(message);
        auto check = intervalOf(info, kHeartbeatCheckIntervalKey);
        auto timeout = intervalOf(info, kHeartbeatTimeoutIntervalKey);
        SERVALO_LOG(LogLevel::Info, "[ServaloMessageHandler]engine 传递过来的检查时间间隔为 %d",
                    check.value_or(0));
        SERVALO_LOG(LogLevel::Info, "[ServaloMessageHandler]engine 传递过来的超时间隔为 %d",
                    timeout.value_or(0));
        if (h.storeInterval) {
            if (check) h.storeInterval(kHeartbeatCheckIntervalKey, *check);
            if (timeout) h.storeInterval(kHeartbeatTimeoutIntervalKey, *timeout);
        }
    }
    if (h.engineMonitorCentre && h.engineMonitorCentre()) {
        SERVALO_LOG(LogLevel::Info, "[ServaloMessageHandler]设置 message center");
    }
    SERVALO_LOG(LogLevel::Info, "[ServaloMessageHandler]收到心跳消息，更新最近上报时间");
    if (h.engineHeartbeat) h.engineHeartbeat();
}

void ServaloMessageHandler::handleEnginePong() {
    SERVALO_LOG(LogLevel::Info, "[ServaloMessageHandler]收到来自 engine 的pong回复");
    if (auto hook = hooks().enginePong) hook();
}

void ServaloMessageHandler::handleDomainProbeResult(const nlohmann::json& message) {
    auto it = message.find("info");
    if (it == message.end() || !it->is_object()) {
        SERVALO_LOG(LogLevel::Warn,
                    "[ServaloMessageHandler] domainProbeResult: info 不是字典类型，忽略");
        return;
    }
    const std::string ticket = fields::text(*it, "ticket");
    if (ticket.empty()) {
        SERVALO_LOG(LogLevel::Warn, "[ServaloMessageHandler] domainProbeResult: ticket 为空，忽略");
        return;
    }
    const std::string result = fields::text(*it, "result");
    SERVALO_LOG(LogLevel::Info, "[ServaloMessageHandler] 收到域名探测结果 ticket=%s, result=%s",
                ticket.c_str(), result.c_str());
    if (auto hook = hooks().completeProbe) hook(ticket, result);
}

void ServaloMessageHandler::handleRelaunchShortcut(const nlohmann::json& message,
                                                   const std::optional<ConnectionInfo>& sender) {
    const nlohmann::json& info = fields::info(message);
    const std::string bundlePath = fields::text(info, "bundlePath");
    const int64_t pid = fields::integer(info, "pid").value_or(0);
    if (bundlePath.empty()) {
        SERVALO_LOG(LogLevel::Warn, "[Service] relaunchShortcut: bundlePath 为空，忽略");
        return;
    }
    if (!sender || !QANMessageCenter::isShortCutType(sender->processType)) {
        SERVALO_LOG(LogLevel::Warn, "[Service] relaunchShortcut: 请求不是来自快捷方式连接，忽略");
        return;
    }
    const Hooks h = hooks();
    std::string why;
    auto bundle = shortcutBundleToReopen(
        bundlePath, h.shortcutFolder ? h.shortcutFolder() : shortcutRootPath(), why);
    if (!bundle) {
        SERVALO_LOG(LogLevel::Warn, "[Service] relaunchShortcut: %s, 忽略: %s", why.c_str(),
                    bundlePath.c_str());
        return;
    }
    SERVALO_LOG(LogLevel::Info, "[Service] 收到快捷方式重启请求, bundlePath: %s, pid: %d",
                bundlePath.c_str(), static_cast<int>(pid));
    if (!h.runInBackground || !h.runOnMain || !h.processExists || !h.sleep || !h.openBundle) {
        return;
    }
    const pid_t waitPid = pid > 0 && pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
    h.runInBackground([h, waitPid, bundle = *bundle] {
        waitForShortcutExit(waitPid, h.processExists, h.sleep);
        SERVALO_LOG(LogLevel::Info, "[Service] 快捷方式进程已退出，重新打开: %s", bundle.c_str());
        h.runOnMain([h, bundle] {
            const std::string error = h.openBundle(bundle);
            if (!error.empty()) {
                SERVALO_LOG(LogLevel::Error, "[Service] 重启快捷方式失败: %s", error.c_str());
            }
        });
    });
}

}  // namespace servalo::handler
