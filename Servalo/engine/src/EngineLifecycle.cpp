#include "Servalo/Engine/EngineLifecycle.h"

#include "Servalo/ServaloLog.h"
#include "Servalo/message_fields.h"
#include "Servalo/service_messages.h"
#include "qan/dispatch/queue.h"
#include "qan/dispatch/timer.h"

namespace servalo::engine {

namespace msg = messages;

namespace {

const char* bundleIdOf(const std::string& role) {
    return role == "engine" ? "com.velmora.qanmac.engine" : "com.velmora.qanmac.wine.engine";
}

// `info.ret` as text; a number becomes its decimal text.
std::string retText(const nlohmann::json& info) {
    auto it = info.is_object() ? info.find("ret") : info.end();
    if (it == info.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    if (it->is_number_float()) return std::to_string(static_cast<int64_t>(it->get<double>()));
    return {};
}

bool isMissingText(const nlohmann::json& info, const char* key) {
    auto it = info.find(key);
    return it == info.end() || !it->is_string() || it->get_ref<const std::string&>().empty();
}

void logStartRefusal(int64_t code, const std::string& role) {
    const char* r = role.c_str();
    switch (code) {
        case kEngineStartFailed:
            SERVALO_LOG(LogLevel::Info, "%s启动失败，清除队列消息", r);
            break;
        case kEngineStoreInBackground:
            SERVALO_LOG(LogLevel::Info, "商店在后台，不启动%s，清除队列消息", r);
            break;
        case kEngineUnsupportedDataFormat:
            SERVALO_LOG(LogLevel::Info, "当前%s不支持本地数据格式，不启动，清除队列消息", r);
            break;
        case kEngineStoreMismatch:
            SERVALO_LOG(LogLevel::Info, "当前%s与商店不匹配，且本地商店已下载/正在下载", r);
            break;
        default:
            SERVALO_LOG(LogLevel::Info, "引擎启动互斥，用户取消启动%s", r);
            break;
    }
}

}  // namespace

std::optional<int64_t> queueErrorForStartResult(const std::string& ret) {
    static const std::map<std::string, int64_t> kCodes = {{"-1", kEngineStartFailed},
                                                          {"-2", kEngineStoreInBackground},
                                                          {"-3", kEngineUnsupportedDataFormat},
                                                          {"-4", kEngineStoreMismatch},
                                                          {"-5", kEngineStartRefused}};
    auto it = kCodes.find(ret);
    if (it == kCodes.end()) return std::nullopt;
    return it->second;
}

EngineLifecycle::EngineLifecycle(EnginePorts ports, EngineState& state,
                                 EngineLifecycleOptions options)
    : ports_(std::move(ports)),
      state_(state),
      options_(std::move(options)),
      self_(std::make_shared<EngineLifecycle*>(this)) {}

EngineLifecycle::~EngineLifecycle() {
    std::map<std::string, std::unique_ptr<qan::dispatch::Timer>> timers;
    std::map<std::string, std::unique_ptr<EngineAppMonitor>> monitors;
    {
        std::lock_guard lock(mutex_);
        timers.swap(startTimers_);
        monitors.swap(processMonitors_);
    }
    self_.reset();
    timers.clear();    // waits for a running time-out
    monitors.clear();  // ends the waits
}

void EngineLifecycle::engineRegistered(const std::string& role, pid_t pid,
                                       bool readyAtRegistration) {
    if (role == "wine") {
        // A new Wine run: a quit announced by the previous one no longer describes this one.
        bool wasQuitting = false;
        bool hadStarted = false;
        {
            std::lock_guard lock(state_.mutex);
            wasQuitting = state_.wineIsQuitting;
            hadStarted = state_.wineHadStartedApp;
            state_.wineIsQuitting = false;
        }
        SERVALO_LOG(LogLevel::Info,
                    "[Wine垂死保护-Service] Wine 注册(pid=%d)，重置 wineIsQuitting=%d→NO, "
                    "wineHadStartedApp=%d(保持)",
                    static_cast<int>(pid), wasQuitting ? 1 : 0, hadStarted ? 1 : 0);
    }
    if (readyAtRegistration) {
        handleEngineTypeIsReady(true, role);
    } else {
        startStartTimer(role);
    }
    startMonitorProcess(role, pid);
}

void EngineLifecycle::startStartTimer(const std::string& role) {
    if (ports_.queueFor(role).isReady()) return;
    std::lock_guard lock(mutex_);
    if (startTimers_.contains(role)) return;
    startingProcesses_.insert(role);
    SERVALO_LOG(LogLevel::Info, "Starting %s start timer with timeout: %.1f seconds", role.c_str(),
                static_cast<double>(options_.startTimeout.count()) / 1000.0);
    std::weak_ptr<EngineLifecycle*> weak = self_;
    auto timer =
        qan::dispatch::Timer::oneShot(options_.startTimeout, *options_.timerQueue, [weak, role] {
            if (auto self = weak.lock()) {
                (*self)->handleStartTimeout(role);
            }
        });
    timer->start();
    startTimers_[role] = std::move(timer);
}

void EngineLifecycle::stopStartTimer(const std::string& role) {
    std::unique_ptr<qan::dispatch::Timer> timer;
    {
        std::lock_guard lock(mutex_);
        SERVALO_LOG(LogLevel::Info, "%s stop startTimer", role.c_str());
        if (auto it = startTimers_.find(role); it != startTimers_.end()) {
            timer = std::move(it->second);
            startTimers_.erase(it);
        }
        startingProcesses_.erase(role);
    }
    if (timer) timer->cancel();
}

bool EngineLifecycle::isStarting(const std::string& role) const {
    std::lock_guard lock(mutex_);
    return startingProcesses_.contains(role);
}

void EngineLifecycle::handleStartTimeout(const std::string& role) {
    SERVALO_LOG(LogLevel::Warn, "%s start timeout after %.1f seconds", role.c_str(),
                static_cast<double>(options_.startTimeout.count()) / 1000.0);
    std::unique_ptr<qan::dispatch::Timer> timer;
    {
        std::lock_guard lock(mutex_);
        if (auto it = startTimers_.find(role); it != startTimers_.end()) {
            timer = std::move(it->second);
            startTimers_.erase(it);
        }
        startingProcesses_.erase(role);
    }
    if (timer) {
        timer->cancel();
        // Destroying a timer from inside its own callback is allowed; elsewhere it waits.
        timer.reset();
    }
    ports_.queueFor(role).clearAllMessagesWithError(kEngineStartTimeout);
    sendEngineReadyTimeoutMsg(role);
    if (options_.forceQuitRunningApp) options_.forceQuitRunningApp(bundleIdOf(role));
}

void EngineLifecycle::sendEngineReadyTimeoutMsg(const std::string& role) {
    Message info = {{"engine_type", role}};
    if (auto session = sessionIdFor(role); !session.empty()) info["reportUUID"] = session;
    const Message timeout = {{"type", "event"},
                             {"action", "engineReadyTimeout"},
                             {"from", msg::kService},
                             {"to", msg::kBroadcast},
                             {"info", info}};
    if (auto text = msg::serialise(timeout); text && ports_.broadcast) {
        ports_.broadcast(timeout, *text);
    }
}

void EngineLifecycle::handleEngineTypeIsReady(bool ready, const std::string& role) {
    SERVALO_LOG(LogLevel::Info, "%s IsReady:%d", role.c_str(), ready ? 1 : 0);
    if (!ready) return;
    stopStartTimer(role);
    ports_.queueFor(role).startProcessing();
}

std::string EngineLifecycle::sessionIdFor(const std::string& role) const {
    if (role != "engine") return {};
    std::lock_guard lock(state_.mutex);
    return state_.androidStartReportUUID;
}

std::string EngineLifecycle::androidStartReportUUID() const { return sessionIdFor("engine"); }

std::string EngineLifecycle::handleLifeEvent(const Message& message, std::string_view bytes,
                                             const std::string& engineRole) {
    const std::string action = fields::text(message, "action");
    std::string body(bytes);
    if (action == "engineIsReady") {
        const std::string session = sessionIdFor(engineRole);
        if (!session.empty()) {
            Message rebuilt = message;
            if (!rebuilt["info"].is_object()) rebuilt["info"] = Message::object();
            Message& info = rebuilt["info"];
            if (isMissingText(info, "reportUUID")) info["reportUUID"] = session;
            if (isMissingText(info, "engine_type")) info["engine_type"] = "engine";
            if (auto text = msg::serialise(rebuilt)) body = *text;
        }
        handleEngineTypeIsReady(true, engineRole);
    } else if (action == "engineIsQuitting") {
        if (fields::text(message, "from") == "wine") {
            {
                std::lock_guard lock(state_.mutex);
                state_.wineIsQuitting = true;
            }
            SERVALO_LOG(LogLevel::Info,
                        "[Wine垂死保护-Service] 收到 engineIsQuitting，设置 wineIsQuitting=YES");
        }
    } else if (action == "startEngineResult") {
        handleStartEngineResult(message, engineRole);
    } else if (action == "engineFailed") {
        ports_.queueFor(engineRole).clearAllMessagesWithError(kEngineFailed);
    } else if (action == "engineProcessExit") {
        SERVALO_LOG(LogLevel::Info, "引擎启动失败，清除队列消息，并做对应上报");
        stopStartTimer(engineRole);
        reportEngineProcessExit(message, engineRole);
    }
    return body;
}

void EngineLifecycle::handleStartEngineResult(const Message& message,
                                              const std::string& engineRole) {
    const Message& info = fields::info(message);
    const std::string ret = retText(info);
    if (engineRole == "engine") {
        std::lock_guard lock(state_.mutex);
        if (ret == "0") {
            const std::string uuid = fields::text(info, "reportUUID");
            if (!uuid.empty()) {
                state_.androidStartReportUUID = uuid;
                SERVALO_LOG(LogLevel::Info, "[EngineStartSession] android reportUUID=%s",
                            uuid.c_str());
            }
        } else if (ret == "-6") {
            SERVALO_LOG(LogLevel::Info,
                        "[EngineStartSession] android startEngineResult ret=%s, keep reportUUID=%s",
                        ret.c_str(), state_.androidStartReportUUID.c_str());
        } else {
            state_.androidStartReportUUID.clear();
            SERVALO_LOG(LogLevel::Info,
                        "[EngineStartSession] android startEngineResult ret=%s, clear reportUUID",
                        ret.c_str());
        }
    }
    if (auto code = queueErrorForStartResult(ret)) {
        logStartRefusal(*code, engineRole);
        ports_.queueFor(engineRole).clearAllMessagesWithError(*code);
        return;
    }
    if (ret == "-6") {
        SERVALO_LOG(LogLevel::Info, "[引擎启动结果] 引擎%s正在运行", engineRole.c_str());
        return;
    }
    SERVALO_LOG(LogLevel::Info, "%s启动，开始计时", engineRole.c_str());
    startStartTimer(engineRole == "wine" ? "wine" : "engine");
}

void EngineLifecycle::reportEngineProcessExit(const Message& message,
                                              const std::string& engineRole) {
    (void)engineRole;
    const Message& info = fields::info(message);
    const std::string from = fields::text(message, "from");
    auto orUnknown = [&](const char* key) {
        std::string value = fields::text(info, key);
        return value.empty() ? std::string("unknown") : value;
    };
    Message reportInfo = {{"errorcode", orUnknown("exit_code")},
                          {"engineready", orUnknown("engine_ready")},
                          {"engine_type", from}};
    if (from == "engine") {
        if (auto session = sessionIdFor("engine"); !session.empty()) {
            reportInfo["reportUUID"] = session;
        }
    }
    Message report = msg::serviceEventToStore("appStoreMessageReportEngineProcessExit");
    if (auto id = fields::text(message, "request_id"); !id.empty()) report["request_id"] = id;
    report["info"] = reportInfo;
    if (auto text = msg::serialise(report); text && ports_.forwardTo) {
        ports_.forwardTo(msg::kStore, *text);
    }
}

void EngineLifecycle::startMonitorProcess(const std::string& role, pid_t pid) {
    auto monitor = std::make_unique<EngineAppMonitor>(pid);
    std::weak_ptr<EngineLifecycle*> weak = self_;
    qan::dispatch::Queue* queue = options_.timerQueue;
    EngineAppMonitor* watched = monitor.get();
    std::unique_ptr<EngineAppMonitor> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::move(processMonitors_[role]);
        processMonitors_[role] = std::move(monitor);
    }
    previous.reset();  // stopped: it never reports
    watched->startMonitoring([weak, queue, role](bool exited) {
        if (!exited) return;
        queue->async([weak, role] {
            auto self = weak.lock();
            if (!self) return;
            EngineLifecycle& life = **self;
            if (life.options_.engineProcessEnded) life.options_.engineProcessEnded(role);
            const Message gone = {{"type", "event"},
                                  {"action", "appStoreMessageEngineExited"},
                                  {"from", msg::kService},
                                  {"to", msg::kStore},
                                  {"info", {{"engine_type", role}}}};
            if (auto text = msg::serialise(gone); text && life.ports_.toStoreWhenConnected) {
                life.ports_.toStoreWhenConnected(gone, *text);
            }
        });
    });
}

void EngineLifecycle::stopMonitorProcess(const std::string& role) {
    std::unique_ptr<EngineAppMonitor> monitor;
    {
        std::lock_guard lock(mutex_);
        if (auto it = processMonitors_.find(role); it != processMonitors_.end()) {
            monitor = std::move(it->second);
            processMonitors_.erase(it);
        }
    }
}

void EngineLifecycle::handleEngineDisconnect() {
    stopStartTimer("engine");
    std::size_t links = 0;
    {
        std::lock_guard lock(state_.mutex);
        links = state_.engineActiveShortcuts.size();
        state_.engineActiveShortcuts.clear();
    }
    SERVALO_LOG(LogLevel::Info, "[互斥检查] Engine 断开，清理已建链快捷方式记录，共 %ld 条",
                static_cast<long>(links));
}

void EngineLifecycle::handleWineDisconnectCleanup(bool recovering, bool alreadyAnnounced) {
    int32_t excludePid = 0;
    bool hadStarted = false;
    bool quitting = false;
    {
        std::lock_guard lock(state_.mutex);
        excludePid = state_.wineQuitExcludePid;
        state_.wineQuitExcludePid = 0;
        hadStarted = state_.wineHadStartedApp;
        quitting = state_.wineIsQuitting;
        state_.wineHadStartedApp = false;
        state_.wineIsQuitting = false;
        state_.wineActiveShortcuts.clear();
    }
    if (excludePid > 0) {
        SERVALO_LOG(LogLevel::Info, "[IPC] Wine 断开（互斥切换场景），精确排除新游戏 pid: %d",
                    excludePid);
    } else {
        SERVALO_LOG(LogLevel::Info, "[IPC] Wine 断开（非互斥切换场景），全部断开");
    }
    if (!alreadyAnnounced) {
        if (excludePid > 0) {
            SERVALO_LOG(LogLevel::Info, "[IPC] 广播 disconnect 消息，from=%s，排除 pid=%d", "wine",
                        excludePid);
        }
        const Message bye = msg::disconnect("wine", excludePid);
        if (auto text = msg::serialise(bye); text && ports_.broadcast) ports_.broadcast(bye, *text);
    }
    if (ports_.setPublicBool) ports_.setPublicBool("wine_had_started_app", false);
    const char* ending = quitting     ? "正常退出(发过engineIsQuitting)"
                         : hadStarted ? "可能crash(曾启动exe但未发quit)"
                                      : "正常(从未启动exe)";
    SERVALO_LOG(LogLevel::Info,
                "[Wine垂死保护-Service] Wine 断开，重置状态 wineHadStartedApp=%d→NO, "
                "wineIsQuitting=%d→NO, 断开类型=%s",
                hadStarted ? 1 : 0, quitting ? 1 : 0, ending);
    SERVALO_LOG(LogLevel::Info, "[互斥检查] Wine 断开，清理已建链快捷方式记录");
    if (!alreadyAnnounced) {
        if (recovering) {
            ports_.queueFor("wine").pauseProcessing();
        } else {
            ports_.queueFor("wine").stopProcessing();
        }
    }
    stopStartTimer("wine");
}

void EngineLifecycle::handleZombieConnectionForWine(pid_t pid, int socketFd, std::string_view body,
                                                    const std::string& reason,
                                                    const std::function<void()>& shutDownSocket) {
    SERVALO_LOG(LogLevel::Warn, "[IPC] 检测到 wine 僵尸连接(%s)，pid=%d, fd=%d，将自动恢复",
                reason.c_str(), static_cast<int>(pid), socketFd);
    Message message = Message::parse(body, nullptr, false);
    if (message.is_object()) {
        SERVALO_LOG(LogLevel::Info, "[IPC] 将失败消息重新入队: action=%s, requestId=%s",
                    fields::text(message, "action").c_str(),
                    fields::text(message, "request_id").c_str());
        ports_.queueFor("wine").reinsertMessageAtFront(std::move(message));
    }
    if (shutDownSocket) shutDownSocket();
    std::weak_ptr<EngineLifecycle*> weak = self_;
    options_.timerQueue->async([weak] {
        if (auto self = weak.lock()) (*self)->retryPendingMessagesForProcess("wine");
    });
}

void EngineLifecycle::retryPendingMessagesForProcess(const std::string& role) {
    QANMsgQueue& queue = ports_.queueFor(role);
    const std::size_t count = queue.messageCount();
    if (count == 0) {
        SERVALO_LOG(LogLevel::Info, "[IPC] retryPendingMessages: %s 队列为空，无需重试",
                    role.c_str());
        return;
    }
    SERVALO_LOG(LogLevel::Info,
                "[IPC] retryPendingMessages: %s 队列中有 %lu 条待处理消息，触发重试流程",
                role.c_str(), static_cast<unsigned long>(count));
    if (!ports_.isConnected(role)) {
        const Message start = {{"type", "event"},
                               {"action", "startEngine"},
                               {"from", msg::kService},
                               {"to", msg::kStore},
                               {"info", {{"engine_type", role}}}};
        if (auto text = msg::serialise(start); text && ports_.toStore) ports_.toStore(start, *text);
    } else if (!queue.isReady()) {
        SERVALO_LOG(LogLevel::Info,
                    "[IPC] retryPendingMessages: %s 引擎连接存在但未 ready，等待 ready 后自动消费",
                    role.c_str());
    }
}

}  // namespace servalo::engine
