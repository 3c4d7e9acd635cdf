#include "Servalo/QANMessageCenter.h"

#include <cerrno>
#include <csignal>

#include "QANSocketClient/frame_format.h"
#include "Servalo/ServaloLog.h"
#include "Servalo/message_fields.h"
#include "Servalo/service_messages.h"

namespace servalo {

namespace msg = messages;

namespace {

// A pid we may not signal still names a live process.
bool processIsAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

QANMessageCenter::QANMessageCenter(IoLoop& loop, Environment environment)
    : loop_(loop), env_(std::move(environment)) {
    if (!env_.clock) env_.clock = QANMsgQueue::systemClock;
    engineQueue_ = std::make_unique<QANMsgQueue>("engine", 0, loop_);
    wineQueue_ = std::make_unique<QANMsgQueue>("wine", 0, loop_);
    storeQueue_ = std::make_unique<QANMsgQueue>("store", 0, loop_);
    for (QANMsgQueue* queue : {engineQueue_.get(), wineQueue_.get(), storeQueue_.get()}) {
        queue->setMessageHandler(
            [this](const Message& m, std::string_view received) { forwardQueued(m, received); });
        // The store's queue answers failed requests too: a requester must not wait forever.
        queue->setErrorHandler([this, queue](const Message& m, const QANError& e) {
            answerFailedRequest(*queue, m, e);
        });
    }
    loop_.runOrPost([this] { loop_.setBatchEndHook([this] { flushGathered(); }); });
}

QANMessageCenter::~QANMessageCenter() {
    loop_.sync([this] {
        lifetime_.reset();
        loop_.setBatchEndHook({});
        toFlush_.clear();
        for (auto& [fd, conn] : open_) {
            loop_.closeWatched(fd);
        }
        open_.clear();
        if (listenFd_ >= 0) {
            loop_.closeWatched(listenFd_);
            listenFd_ = -1;
        }
    });
    std::lock_guard lock(clientMapLock_);
    clientMap_.clear();
}

bool QANMessageCenter::isShortCutType(const std::string& role) {
    return !role.empty() && role != msg::kStore && role != msg::kEngine && role != msg::kWine &&
           role != msg::kService;
}

bool QANMessageCenter::isEngineTypeProcess(const std::string& role) {
    return role == msg::kEngine || role == msg::kWine;
}

bool QANMessageCenter::shouldLaunchStoreInBackgroundForAction(const std::string& action) {
    static const char* const kActions[] = {"startEngine", "checkExclusiveForOpenApp",
                                           "shortcutUninstall", "remotePushForward"};
    for (const char* a : kActions) {
        if (action == a) {
            SERVALO_LOG(LogLevel::Info, "action 在后台启动商店白名单内, action: %s",
                        action.c_str());
            return true;
        }
    }
    return false;
}

QANMessageCenter::ConnectionPtr QANMessageCenter::lookup(int fd) const {
    std::lock_guard lock(clientMapLock_);
    auto it = clientMap_.find(fd);
    return it == clientMap_.end() ? nullptr : it->second;
}

QANMessageCenter::ConnectionPtr QANMessageCenter::newestOf(const std::string& role) const {
    std::lock_guard lock(clientMapLock_);
    ConnectionPtr best;
    std::size_t candidates = 0;
    for (const auto& [fd, conn] : clientMap_) {
        if (!conn->isAlive || !conn->isRegistered() || conn->processType != role) continue;
        ++candidates;
        if (!best || conn->registerTime > best->registerTime ||
            (conn->registerTime == best->registerTime && conn->socketFd > best->socketFd)) {
            best = conn;
        }
    }
    if (candidates > 1) {
        SERVALO_LOG(LogLevel::Warn,
                    "[IPC警告] 发现%lu个同类型连接(%s)，返回最新: pid=%d, fd=%d, registerTime=%.3f",
                    static_cast<unsigned long>(candidates), role.c_str(), best->processPID,
                    best->socketFd, best->registerTime);
    } else if (best) {
        SERVALO_LOG(LogLevel::Debug, "current conn: %s, pid=%d, fd=%d", role.c_str(),
                    best->processPID, best->socketFd);
    }
    return best;
}

std::optional<ConnectionInfo> QANMessageCenter::clientConnFromProcess(
    const std::string& role) const {
    ConnectionPtr conn = newestOf(role);
    if (!conn) return std::nullopt;
    std::lock_guard lock(clientMapLock_);
    return ConnectionInfo{conn->processType, conn->processPID, conn->socketFd, conn->registerTime};
}

bool QANMessageCenter::isProcessRegister(const std::string& role) const {
    return newestOf(role) != nullptr;
}

std::vector<std::string> QANMessageCenter::getPackageList() const {
    std::lock_guard lock(clientMapLock_);
    std::vector<std::string> roles;
    for (const auto& [fd, conn] : clientMap_) {
        if (isShortCutType(conn->processType)) roles.push_back(conn->processType);
    }
    return roles;
}

std::size_t QANMessageCenter::getPendingRequestCountForEngine(const std::string& role) const {
    return (role == msg::kWine ? *wineQueue_ : *engineQueue_).pendingRequestCount();
}

std::size_t QANMessageCenter::connectionCount() const {
    std::lock_guard lock(clientMapLock_);
    return clientMap_.size();
}

QANMsgQueue& QANMessageCenter::msgQueueForProcess(const std::string& role) {
    return role == msg::kWine ? *wineQueue_ : *engineQueue_;
}

void QANMessageCenter::processMessage(std::string_view body, const ConnectionPtr& conn) {
    const bool registered = conn->isRegistered();
    Message message = Message::parse(body, nullptr, /*allow_exceptions=*/false);
    auto textOrAbsent = [&](const char* key) {
        auto it = message.find(key);
        return it == message.end() || it->is_string();
    };
    if (!message.is_object() || !message.contains("type") || !message["type"].is_string() ||
        !message.contains("action") || !message["action"].is_string() || !textOrAbsent("to")) {
        SERVALO_LOG(LogLevel::Warn, "Invalid message format");
        if (!registered) shutDown(conn, "invalid message before registration");
        return;
    }
    const std::string& action = message["action"].get_ref<const std::string&>();
    const nlohmann::json& info = fields::info(message);
    if (startsWith(action, "tool.") || startsWith(action, "contextMenu.") ||
        info.contains("connectionRole")) {
        shutDown(conn, "context-menu client on the main socket");
        return;
    }
    if (logEnabled(LogLevel::Debug)) {
        SERVALO_LOG(LogLevel::Debug, "%ld收到完整消息: %.*s", static_cast<long>(conn->socketFd),
                    static_cast<int>(body.size()), body.data());
    }
    if (message.contains("request_id")) {
        const std::string requestId = fields::text(message, "request_id");
        engineQueue_->handleResponse(requestId);
        wineQueue_->handleResponse(requestId);
        storeQueue_->handleResponse(requestId);
    }

    const std::string to = fields::text(message, "to");
    if (to.empty() || to == msg::kService) {
        if (action == "regist") registerSocket(conn, message);
        if (env_.serviceMessageHandler) {
            env_.serviceMessageHandler(message, body,
                                       ConnectionInfo{conn->processType, conn->processPID,
                                                      conn->socketFd, conn->registerTime});
        }
    } else if (to == msg::kStore) {
        handleToStoreEvent(message, body);
    } else if (to == msg::kEngine || to == msg::kWine) {
        handleToEngineTypeEvent(std::move(message), to, std::string(body));
    } else if (to == msg::kBroadcast) {
        handleBoastcastEvent(message, body);
    } else {
        forwardMessageTo(to, body);
    }
}

void QANMessageCenter::forwardMessageTo(const std::string& role, std::string_view data) {
    if (!loop_.isCurrent()) {
        loop_.async([this, role, copy = std::string(data)] { forwardMessageTo(role, copy); });
        return;
    }
    ConnectionPtr conn = newestOf(role);
    if (!conn) {
        SERVALO_LOG(LogLevel::Info, "Target process not available:%s", role.c_str());
        return;
    }
    if (role == msg::kWine && conn->processPID > 0 && !processIsAlive(conn->processPID)) {
        const Message body = Message::parse(data, nullptr, /*allow_exceptions=*/false);
        if (fields::text(body, "type") == "request") {
            SERVALO_LOG(
                LogLevel::Warn,
                "[IPC] Wine 进程已死亡(pid=%d)，socket 连接仍存在，触发僵尸恢复(request消息)",
                conn->processPID);
            recoverWineZombie(
                conn,
                piplet::encodeFrameHeader(static_cast<uint32_t>(data.size())) + std::string(data),
                0, "进程已死亡");
        } else {
            SERVALO_LOG(LogLevel::Info,
                        "[IPC] Wine 进程已死亡(pid=%d)，跳过 event/response 消息，等待自然清理",
                        conn->processPID);
        }
        return;
    }
    SERVALO_LOG(LogLevel::Debug, "[IPC转发] to=%s, toPid=%d", role.c_str(), conn->processPID);
    enqueueFrame(conn, data);
}

void QANMessageCenter::forwardMessage(const Message& message) { forwardQueued(message, {}); }

void QANMessageCenter::forwardQueued(const Message& message, std::string_view received) {
    SERVALO_LOG(LogLevel::Debug, "take msg：from:%s：to:%s,action:%s, requestId:%s",
                fields::text(message, "from").c_str(), fields::text(message, "to").c_str(),
                fields::text(message, "action").c_str(),
                fields::text(message, "request_id").c_str());
    if (!received.empty()) {
        forwardMessageTo(fields::text(message, "to"), received);
    } else if (auto text = msg::serialise(message)) {
        forwardMessageTo(fields::text(message, "to"), *text);
    }
}

void QANMessageCenter::answerFailedRequest(const QANMsgQueue& queue, const Message& message,
                                           const QANError& error) {
    SERVALO_LOG(LogLevel::Warn, "%s error message:%s: %s", queue.identifier().c_str(),
                fields::text(message, "request_id").c_str(), describe(error).c_str());
    if (fields::text(message, "type") != "request") return;
    forwardMessage(msg::errorResponse(message, error.code));
}

void QANMessageCenter::handleToStoreEvent(const Message& message, std::string_view data) {
    loop_.runOrPost([this, message, received = std::string(data)] {
        if (isProcessRegister(msg::kStore)) {
            storeQueue_->addMessage(message, received);
            storeQueue_->startProcessing();
            return;
        }
        const std::string action = fields::text(message, "action");
        if (shouldLaunchStoreInBackgroundForAction(action)) {
            storeQueue_->addMessage(message, received);
            SERVALO_LOG(LogLevel::Info, "商店未启动，尝试启动商店, action: %s", action.c_str());
            if (env_.launchStoreInBackground) env_.launchStoreInBackground();
            return;
        }
        // Only this message is dropped: what already waits for the store keeps waiting for
        // the start that its own action asked for.
        SERVALO_LOG(LogLevel::Info, "商店未启动，不转发消息, action: %s", action.c_str());
        if (fields::text(message, "type") == "request" &&
            !fields::text(message, "request_id").empty() &&
            fields::number(message, "timeout_ms").value_or(0) > 0) {
            answerFailedRequest(*storeQueue_, message,
                                {kMsgQueueErrorDomain, kMsgQueueErrorCleared, "Queue cleared"});
        }
    });
}

void QANMessageCenter::handleToStoreEventWhenConnect(const Message& message,
                                                     std::string_view data) {
    loop_.runOrPost([this, message, received = std::string(data)] {
        if (!isProcessRegister(msg::kStore)) {
            SERVALO_LOG(LogLevel::Info, "商店未启动，不转发消息");
            return;
        }
        storeQueue_->addMessage(message, received);
        storeQueue_->startProcessing();
    });
}

void QANMessageCenter::handleToEngineEvent(const Message& message, std::string_view data) {
    loop_.runOrPost([this, message, received = std::string(data)] {
        handleToEngineTypeEvent(message, msg::kEngine, received);
    });
}

void QANMessageCenter::handleToWineEvent(const Message& message, std::string_view data) {
    loop_.runOrPost([this, message, received = std::string(data)] {
        handleToEngineTypeEvent(message, msg::kWine, received);
    });
}

void QANMessageCenter::handleToEngineTypeEvent(Message message, const std::string& role,
                                               std::string received) {
    if (env_.routeEngineMessage) {
        if (received.empty()) {
            auto text = msg::serialise(message);
            if (!text) return;
            received = std::move(*text);
        }
        env_.routeEngineMessage(std::move(message), std::move(received), role);
        return;
    }
    QANMsgQueue& queue = msgQueueForProcess(role);
    if (!env_.engineMessageQueued) {
        queue.addMessage(std::move(message), std::move(received));
        return;
    }
    queue.addMessage(message, std::move(received));
    env_.engineMessageQueued(message, role, isProcessRegister(role), queue.isReady());
}

void QANMessageCenter::handleBoastcastEvent(const Message& message, std::string_view data) {
    if (!loop_.isCurrent()) {
        loop_.async(
            [this, message, copy = std::string(data)] { handleBoastcastEvent(message, copy); });
        return;
    }
    const std::string action = fields::text(message, "action");
    const std::string from = fields::text(message, "from");
    std::string replacedBody;
    static const char* const kLifeEvents[] = {"engineIsReady", "engineIsQuitting",
                                              "startEngineResult", "engineFailed",
                                              "engineProcessExit"};
    for (const char* lifeEvent : kLifeEvents) {
        if (action != lifeEvent) continue;
        std::string engine = fields::text(fields::info(message), "engine_type");
        if (!isEngineTypeProcess(engine)) engine = from.empty() ? msg::kEngine : from;
        if (action == "engineIsReady") markRoleReady(engine);
        if (env_.engineLifeEvent) replacedBody = env_.engineLifeEvent(message, engine, data);
        break;
    }
    if (!replacedBody.empty()) data = replacedBody;
    std::vector<ConnectionPtr> snapshot;
    {
        std::lock_guard lock(clientMapLock_);
        for (const auto& [fd, conn] : clientMap_) snapshot.push_back(conn);
    }
    int64_t excludePid = 0;
    if (action == "disconnect") {
        excludePid = fields::integer(fields::info(message), "exclude_pid").value_or(0);
        if (excludePid > 0) {
            SERVALO_LOG(LogLevel::Info, "[IPC] disconnect 广播，精确排除 pid: %d",
                        static_cast<int>(excludePid));
        }
    }
    for (const ConnectionPtr& conn : snapshot) {
        if (conn->processType == from) continue;
        if (excludePid > 0 && conn->processPID == excludePid) {
            SERVALO_LOG(LogLevel::Info, "[IPC] 跳过向排除的快捷方式广播 disconnect（pid=%d）: %s",
                        conn->processPID, conn->processType.c_str());
            continue;
        }
        forwardMessageTo(conn->processType, data);
    }
}

void QANMessageCenter::sendConnectMsg(const std::string& role) {
    Message m = msg::appConnected(role);
    if (auto text = msg::serialise(m)) handleBoastcastEvent(m, *text);
}

void QANMessageCenter::sendDisconnectMsg(const std::string& role, int64_t excludePid) {
    Message m = msg::disconnect(role, excludePid);
    if (auto text = msg::serialise(m)) handleBoastcastEvent(m, *text);
}

}  // namespace servalo
