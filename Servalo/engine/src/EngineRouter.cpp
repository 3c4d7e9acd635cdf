#include "Servalo/Engine/EngineRouter.h"

#include <cstdint>

#include "Servalo/QANMessageCenter.h"
#include "Servalo/ServaloLog.h"
#include "Servalo/message_fields.h"
#include "Servalo/service_messages.h"

namespace servalo::engine {

namespace msg = messages;

namespace {

std::string pidText(const std::optional<int64_t>& pid, const char* absent) {
    return pid ? std::to_string(*pid) : std::string(absent);
}

std::string otherEngine(const std::string& role) { return role == "engine" ? "wine" : "engine"; }

void send(const std::function<void(const nlohmann::json&, std::string_view)>& port,
          const nlohmann::json& message) {
    if (!port) return;
    if (auto text = msg::serialise(message)) port(message, *text);
}

}  // namespace

EngineRouter::EngineRouter(EnginePorts ports, EngineState& state)
    : ports_(std::move(ports)), state_(state) {}

void EngineRouter::handleToEngineTypeEvent(Message message, std::string bytes,
                                           const std::string& engineRole) {
    const std::string action = fields::text(message, "action");
    noteQuitEngine(message, engineRole);
    if (action == "startApp" && !passStartAppGate(message, bytes, engineRole)) return;
    continueHandleToEngineTypeEvent(std::move(message), std::move(bytes), engineRole);
}

void EngineRouter::noteQuitEngine(const Message& message, const std::string& engineRole) {
    if (engineRole != "wine" || fields::text(message, "action") != "quitEngine") return;
    const auto exclude = fields::integer(fields::info(message), "exclude_pid").value_or(0);
    // Out-of-range pids are no pid at all: a truncated value could spare a stranger.
    const int32_t pid = exclude > 0 && exclude <= INT32_MAX ? static_cast<int32_t>(exclude) : 0;
    {
        std::lock_guard lock(state_.mutex);
        state_.wineQuitExcludePid = pid;
    }
    SERVALO_LOG(LogLevel::Info, "[IPC] 收到 quitEngine(wine) 消息，exclude_pid=%d", pid);
}

void EngineRouter::afterQueuedElsewhere(const Message& message, const std::string& engineRole,
                                        bool connected, bool ready) {
    const std::string action = fields::text(message, "action");
    const std::string sender = fields::text(message, "from");
    noteQuitEngine(message, engineRole);
    if (action == "startApp" && !sender.empty()) {
        recordLink(sender, fields::integer(message, "pid"), engineRole);
    }
    askForEngine(engineAskOf(message), engineRole, connected, ready);
}

EngineRouter::EngineAsk EngineRouter::engineAskOf(const Message& message) {
    return {fields::text(message, "action"), fields::text(message, "from"),
            fields::text(fields::info(message), "allow_background_engine_start") == "1"};
}

void EngineRouter::askForEngine(const EngineAsk& ask, const std::string& engineRole, bool connected,
                                bool ready) {
    if (ask.action == "close") return;  // a close for an absent engine only waits
    if (!connected) {
        sendStartEngineMsg(ask.sender, engineRole, ask.backgroundStart);
    } else if (!ready) {
        sendEngineIsLaunchingMsg(ask.sender, engineRole);
    }
}

bool EngineRouter::passStartAppGate(const Message& message, std::string_view bytes,
                                    const std::string& engineRole) {
    const std::string sender = fields::text(message, "from");
    const std::optional<int64_t> pid = fields::integer(message, "pid");
    QANMsgQueue& queue = ports_.queueFor(engineRole);

    std::optional<int64_t> linkedPid;
    bool linked = false;
    {
        std::lock_guard lock(state_.mutex);
        auto& links = state_.activeShortcuts(engineRole);
        if (auto it = links.find(sender); it != links.end()) {
            linked = true;
            linkedPid = it->second;
        }
    }
    if (linked && linkedPid && pid && *linkedPid == *pid) {
        if (queue.hasPendingStartAppInQueueFrom(sender, pid)) {
            SERVALO_LOG(LogLevel::Info,
                        "[互斥检查] 忽略重复的 startApp 请求（同一进程已建链，队列中有未发送的 "
                        "startApp），from=%s, pid=%lld",
                        sender.c_str(), static_cast<long long>(*pid));
            return false;
        }
        SERVALO_LOG(LogLevel::Info,
                    engineRole == "wine"
                        ? "[互斥检查] startApp 跳过互斥检查（同一快捷方式进程已与 Wine 建链），"
                          "from=%s, pid=%lld"
                        : "[互斥检查] startApp 跳过互斥检查（同一快捷方式进程已与 Engine 建链），"
                          "from=%s, pid=%lld",
                    sender.c_str(), static_cast<long long>(*pid));
        return true;
    }

    {
        std::lock_guard lock(checksMutex_);
        if (auto it = pendingExclusiveChecks_.find(sender); it != pendingExclusiveChecks_.end()) {
            const auto pendingPid = fields::integer(it->second.msg, "pid");
            if (!pendingPid || !pid || *pendingPid == *pid) {
                SERVALO_LOG(
                    LogLevel::Info,
                    "[互斥检查] 忽略重复的 startApp 请求，from=%s（已有待处理的互斥检查请求，"
                    "pid=%s）",
                    sender.c_str(), pidText(pendingPid, "(null)").c_str());
                return false;
            }
            SERVALO_LOG(LogLevel::Info,
                        "[互斥检查] 检测到新 pid 的 startApp 请求，抢占旧的互斥检查，from=%s, "
                        "oldPid=%lld, newPid=%lld",
                        sender.c_str(), static_cast<long long>(*pendingPid),
                        static_cast<long long>(*pid));
            pendingExclusiveChecks_.erase(it);
        }
    }

    if (queue.hasStartAppRequestFrom(sender)) {
        SERVALO_LOG(LogLevel::Info,
                    "[互斥检查] 新 pid 的 startApp 请求，清理队列中旧的 startApp，from=%s, "
                    "newPid=%s",
                    sender.c_str(), pidText(pid, "(未知)").c_str());
        queue.clearMessageFrom(sender);
    }

    const std::string other = otherEngine(engineRole);
    SERVALO_LOG(LogLevel::Info,
                "[互斥检查] startApp 请求需要互斥检查，目标=%s(在线=%d)，互斥引擎=%s(在线=%d)，"
                "isWine=%d",
                engineRole.c_str(), ports_.isConnected(engineRole) ? 1 : 0, other.c_str(),
                ports_.isConnected(other) ? 1 : 0, engineRole == "wine" ? 1 : 0);
    {
        std::lock_guard lock(checksMutex_);
        pendingExclusiveChecks_[sender] = {message, std::string(bytes), engineRole};
    }
    sendExclusiveCheckRequest(sender, engineRole, pid);
    return false;
}

void EngineRouter::sendExclusiveCheckRequest(const std::string& sender,
                                             const std::string& engineRole,
                                             std::optional<int64_t> requesterPid) {
    Message info = {{"engine_type", engineRole}};
    if (requesterPid) info["requester_pid"] = std::to_string(*requesterPid);
    if (engineRole == "wine") {
        bool hadStarted = false;
        {
            std::lock_guard lock(state_.mutex);
            hadStarted = state_.wineHadStartedApp;
        }
        info["wine_had_started_app"] = hadStarted ? "1" : "0";
        SERVALO_LOG(LogLevel::Info, "[互斥检查] Wine 垂死保护：wineHadStartedApp=%d",
                    hadStarted ? 1 : 0);
    }
    const Message check = {{"type", "event"},
                           {"action", "checkExclusiveForOpenApp"},
                           {"from", sender},
                           {"to", msg::kStore},
                           {"info", info}};
    const auto text = msg::serialise(check);
    if (!text) {
        SERVALO_LOG(LogLevel::Error, "[互斥检查] 序列化消息失败: %s", "checkExclusiveForOpenApp");
        return;
    }
    SERVALO_LOG(LogLevel::Info, "[互斥检查] 向商店发送互斥检查请求，from=%s，target=%s，pid=%s",
                sender.c_str(), engineRole.c_str(), pidText(requesterPid, "(无)").c_str());
    if (ports_.toStore) ports_.toStore(check, *text);
}

void EngineRouter::handleExclusiveCheckResult(const Message& message) {
    const Message& info = fields::info(message);
    const std::string sender = fields::text(info, "original_from");
    const bool canProceed = fields::text(info, "canProceed") == "1";
    SERVALO_LOG(LogLevel::Info, "[互斥检查] 收到商店回复，originalFrom=%s，canProceed=%d",
                sender.c_str(), canProceed ? 1 : 0);
    PendingCheck check;
    {
        std::lock_guard lock(checksMutex_);
        auto it = pendingExclusiveChecks_.find(sender);
        if (it == pendingExclusiveChecks_.end()) {
            SERVALO_LOG(LogLevel::Info, "[互斥检查] 未找到待处理的互斥检查请求，originalFrom=%s",
                        sender.c_str());
            return;
        }
        check = std::move(it->second);
        pendingExclusiveChecks_.erase(it);
    }
    if (canProceed) {
        SERVALO_LOG(LogLevel::Info, "[互斥检查] 检查通过，继续处理消息，processType=%s",
                    check.processType.c_str());
        continueHandleToEngineTypeEvent(std::move(check.msg), std::move(check.msgData),
                                        check.processType);
        return;
    }
    refuse(check, sender);
}

void EngineRouter::refuse(const PendingCheck& check, const std::string& sender) {
    SERVALO_LOG(LogLevel::Info, "[互斥检查] 检查未通过，向快捷方式 %s 发送互斥拒绝消息",
                sender.c_str());
    QANMsgQueue& queue = ports_.queueFor(check.processType);
    if (queue.isReady()) {
        SERVALO_LOG(LogLevel::Info,
                    "[互斥检查] 检查未通过但引擎已 ready，不清空队列（消息可能已被消费）");
    } else {
        SERVALO_LOG(LogLevel::Info,
                    "[互斥检查] 检查未通过且引擎未 ready，清空 %s 消息队列（队列消息数=%lu）",
                    check.processType.c_str(), static_cast<unsigned long>(queue.messageCount()));
        queue.clearAllMessagesWithError(kEngineStartRefused);
    }
    if (check.processType == "wine") {
        const auto pid = fields::integer(check.msg, "pid");
        std::lock_guard lock(state_.mutex);
        if (state_.wineQuitExcludePid > 0 && pid && *pid == state_.wineQuitExcludePid) {
            SERVALO_LOG(LogLevel::Info,
                        "[Wine垂死保护-Service] 互斥检查未通过，清理 exclude_pid=%d",
                        state_.wineQuitExcludePid);
            state_.wineQuitExcludePid = 0;
        }
    }
    if (fields::text(check.msg, "type") != "request") return;
    Message answer = check.msg;
    answer["type"] = "response";
    answer["from"] = msg::kService;
    answer["to"] = sender;
    answer["error_code"] = std::to_string(kEngineStartRefused);
    if (auto text = msg::serialise(answer); text && ports_.forwardTo)
        ports_.forwardTo(sender, *text);
}

void EngineRouter::cancelPendingExclusiveChecksOnStoreDisconnect() {
    std::map<std::string, PendingCheck> checks;
    {
        std::lock_guard lock(checksMutex_);
        checks.swap(pendingExclusiveChecks_);
    }
    if (checks.empty()) {
        SERVALO_LOG(LogLevel::Info, "[互斥检查] 商店断开时无未完成的互斥检查");
    } else {
        SERVALO_LOG(LogLevel::Info, "[互斥检查] 商店断开，取消 %lu 个未完成的互斥检查",
                    static_cast<unsigned long>(checks.size()));
    }
    for (const auto& [sender, check] : checks) {
        SERVALO_LOG(LogLevel::Info,
                    "[互斥检查] 向快捷方式发送失败消息，originalFrom=%s, processType=%s",
                    sender.c_str(), check.processType.c_str());
        const Message result = {{"type", "event"},
                                {"action", "startEngineResult"},
                                {"from", msg::kService},
                                {"to", msg::kBroadcast},
                                {"info", {{"ret", "-5"}, {"engine_type", check.processType}}}};
        send(ports_.broadcast, result);
    }
    std::lock_guard lock(state_.mutex);
    if (state_.wineQuitExcludePid > 0) {
        SERVALO_LOG(LogLevel::Info, "[Wine垂死保护-Service] 商店断开，清理 exclude_pid=%d",
                    state_.wineQuitExcludePid);
        state_.wineQuitExcludePid = 0;
    }
}

void EngineRouter::recordLink(const std::string& sender, std::optional<int64_t> pid,
                              const std::string& engineRole) {
    const bool wine = engineRole == "wine";
    {
        std::lock_guard lock(state_.mutex);
        state_.activeShortcuts(engineRole)[sender] = pid;
        if (wine) state_.wineHadStartedApp = true;
    }
    if (pid) {
        SERVALO_LOG(LogLevel::Info,
                    wine ? "[互斥检查] 记录快捷方式已与 Wine 建链，from=%s, pid=%lld"
                         : "[互斥检查] 记录快捷方式已与 Engine 建链，from=%s, pid=%lld",
                    sender.c_str(), static_cast<long long>(*pid));
    } else {
        SERVALO_LOG(LogLevel::Info,
                    wine ? "[互斥检查] 记录快捷方式已与 Wine 建链时缺少 pid，from=%s"
                         : "[互斥检查] 记录快捷方式已与 Engine 建链时缺少 pid，from=%s",
                    sender.c_str());
    }
    if (wine) {
        if (ports_.setPublicBool) ports_.setPublicBool("wine_had_started_app", true);
        SERVALO_LOG(LogLevel::Info,
                    "[Wine垂死保护] 记录 Wine 本次启动过 exe，wineHadStartedApp=YES");
    }
}

void EngineRouter::continueHandleToEngineTypeEvent(Message message, std::string bytes,
                                                   const std::string& engineRole) {
    const EngineAsk ask = engineAskOf(message);
    QANMsgQueue& queue = ports_.queueFor(engineRole);
    if (ask.action == "startApp" && !ask.sender.empty()) {
        recordLink(ask.sender, fields::integer(message, "pid"), engineRole);
    }
    if (ask.action == "openUrl") {
        queue.removeMessagesWithAction("openUrl");
        SERVALO_LOG(LogLevel::Info, "[IPC] openUrl 消息只保留最新，已清理队列中旧的 openUrl 消息");
    }
    queue.addMessage(std::move(message), std::move(bytes));
    askForEngine(ask, engineRole, ports_.isConnected(engineRole), queue.isReady());
}

void EngineRouter::sendStartEngineMsg(const std::string& requester, const std::string& engineRole,
                                      bool allowBackgroundStart) {
    Message info = {{"engine_type", engineRole}};
    if (allowBackgroundStart) info["allow_background_engine_start"] = "1";
    const Message start = {{"type", "event"},
                           {"action", "startEngine"},
                           {"from", requester},
                           {"to", msg::kStore},
                           {"info", info}};
    SERVALO_LOG(LogLevel::Info, "start %s:%s, store isconnnect:%d, message:%s", engineRole.c_str(),
                requester.c_str(), ports_.isConnected(msg::kStore) ? 1 : 0, start.dump().c_str());
    send(ports_.toStore, start);
}

void EngineRouter::sendEngineIsLaunchingMsg(const std::string& requester,
                                            const std::string& engineRole) {
    const Message launching = {{"type", "event"},
                               {"action", "engineIsLaunching"},
                               {"from", msg::kService},
                               {"to", requester},
                               {"info", {{"engine_type", engineRole}}}};
    SERVALO_LOG(LogLevel::Info, "send %s is launching. to:%s message:%s ", engineRole.c_str(),
                requester.c_str(), launching.dump().c_str());
    if (requester == msg::kStore) {
        send(ports_.toStoreWhenConnected, launching);
    } else if (QANMessageCenter::isShortCutType(requester) && ports_.forwardTo) {
        if (auto text = msg::serialise(launching)) ports_.forwardTo(requester, *text);
    }
}

bool EngineRouter::hasPendingExclusiveCheck(const std::string& sender) const {
    std::lock_guard lock(checksMutex_);
    return pendingExclusiveChecks_.contains(sender);
}

}  // namespace servalo::engine
