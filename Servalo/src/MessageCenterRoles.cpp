// The roles' side of the message centre: registration, the newest connection per role,
// what happens when a role leaves, and signals to the processes behind the roles.

#include <csignal>
#include <unistd.h>

#include "Servalo/QANMessageCenter.h"
#include "Servalo/ServaloLog.h"
#include "Servalo/message_fields.h"
#include "Servalo/service_messages.h"
#include "qan/notify/notification_center.h"

namespace servalo {

namespace msg = messages;

void QANMessageCenter::registerSocket(const ConnectionPtr& conn, const Message& message) {
    if (!lookup(conn->socketFd)) {
        SERVALO_LOG(LogLevel::Warn, "client not found:%ld", static_cast<long>(conn->socketFd));
        return;
    }
    auto from = message.find("from");
    auto pid = message.find("pid");
    if (from == message.end() || !from->is_string() || pid == message.end() || !pid->is_number()) {
        shutDown(conn, "regist without a text from or a numeric pid");
        return;
    }
    const std::string role = from->get<std::string>();
    const auto claimedPid = static_cast<int32_t>(fields::integer(message, "pid").value_or(-1));
    {
        std::lock_guard lock(clientMapLock_);
        conn->processType = role;
        conn->registerTime = env_.clock();
    }
    if (claimedPid != conn->processPID) {
        // Signals and watches go to the kernel's pid; a message cannot redirect them.
        SERVALO_LOG(LogLevel::Warn, "[IPC] regist pid %d of %s differs from the kernel's %d",
                    claimedPid, role.c_str(), conn->processPID);
    }
    SERVALO_LOG(LogLevel::Info, "Process registering: type=%s, pid=%d, fd=%d, registerTime=%.3f",
                role.c_str(), conn->processPID, conn->socketFd, conn->registerTime);
    cleanupStaleConnectionsForType(role, conn->socketFd);

    if (fields::text(fields::info(message), "engineIsReady") == "true") {
        SERVALO_LOG(LogLevel::Info, "[冷启动恢复] %s 以 ready 状态注册，直接标记为 ready",
                    role.c_str());
        markRoleReady(role);
    }
    if (role == msg::kStore) {
        storeQueue_->startProcessing();
        if (env_.storeRegistered) env_.storeRegistered(conn->processPID);
    } else if (isEngineTypeProcess(role)) {
        if (env_.engineRegistered) env_.engineRegistered(role, conn->processPID);
        qan::notify::NotificationCenter::defaultCenter().post(
            PipletEngineConnectionDidChangeNotification, this,
            {{"processType", role}, {"isConnected", "1"}});
    } else {
        sendConnectMsg(role);
    }
    SERVALO_LOG(LogLevel::Info, "Process registered: %s pid:%d, fd:%d", role.c_str(),
                conn->processPID, conn->socketFd);
}

void QANMessageCenter::cleanupStaleConnectionsForType(const std::string& role, int excludingFd) {
    std::vector<ConnectionPtr> stale;
    {
        std::lock_guard lock(clientMapLock_);
        for (auto it = clientMap_.begin(); it != clientMap_.end();) {
            const ConnectionPtr& c = it->second;
            // Only registered records: an empty role must not sweep away peers that have
            // merely not registered yet.
            if (c->isRegistered() && c->processType == role && c->socketFd != excludingFd) {
                SERVALO_LOG(LogLevel::Info,
                            "[IPC清理] 发现旧连接: type=%s, pid=%d, fd=%d, registerTime=%.3f，"
                            "将被新连接(fd=%d)替代",
                            role.c_str(), c->processPID, c->socketFd, c->registerTime, excludingFd);
                stale.push_back(c);
                it = clientMap_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const ConnectionPtr& c : stale) {
        SERVALO_LOG(LogLevel::Info, "[IPC清理] 主动断开旧连接 fd=%d", c->socketFd);
        shutDown(c, "replaced by a newer connection of its role");
        if (isEngineTypeProcess(role) && env_.staleEngineReplaced) {
            env_.staleEngineReplaced(role, c->processPID, excludingFd);
        }
    }
}

void QANMessageCenter::markRoleReady(const std::string& role) {
    loop_.runOrPost([this, role] {
        if (role == msg::kStore) {
            storeQueue_->startProcessing();
        } else if (isEngineTypeProcess(role)) {
            msgQueueForProcess(role).startProcessing();
        }
    });
}

void QANMessageCenter::handleRoleDisconnect(const QANClientConnection& gone) {
    const std::string& role = gone.processType;
    const bool last = !isProcessRegister(role);
    if (role == msg::kEngine && last) {
        SERVALO_LOG(LogLevel::Info, "[IPC] engine已完全断开，无其他engine连接");
        sendDisconnectMsg(role);
        engineQueue_->stopProcessing();
        if (env_.roleLeft) env_.roleLeft(role);
        postDisconnectNotification(role, true);
    } else if (role == msg::kWine && last) {
        SERVALO_LOG(LogLevel::Info, "[IPC] wine已完全断开，无其他wine连接, isZombieRecovering=%d",
                    gone.isZombieRecovering ? 1 : 0);
        sendDisconnectMsg(role,
                          env_.wineDisconnectExcludePid ? env_.wineDisconnectExcludePid() : 0);
        if (gone.isZombieRecovering) {
            wineQueue_->pauseProcessing();
        } else {
            wineQueue_->stopProcessing();
        }
        if (env_.roleLeft) env_.roleLeft(role);
        postDisconnectNotification(role, true);
    } else if (role == msg::kStore && last) {
        SERVALO_LOG(LogLevel::Info, "[IPC] store已完全断开，无其他store连接");
        storeQueue_->stopProcessing();
        if (env_.roleLeft) env_.roleLeft(role);
        if ((isProcessRegister(msg::kEngine) && engineQueue_->isReady()) ||
            (isProcessRegister(msg::kWine) && wineQueue_->isReady())) {
            sendDisconnectMsg(role);
        }
        postDisconnectNotification(role, true);
    } else {
        SERVALO_LOG(LogLevel::Info, "[IPC] 连接断开但同类型仍有其他活跃连接，或为快捷方式进程: %s",
                    role.c_str());
        sendDisconnectMsg(role);
        if (!role.empty()) {
            engineQueue_->clearMessageFrom(role);
            wineQueue_->clearMessageFrom(role);
            storeQueue_->clearMessageFrom(role);
        }
        postDisconnectNotification(role, last);
    }
}

void QANMessageCenter::postDisconnectNotification(const std::string& role, bool last) {
    qan::notify::NotificationCenter::defaultCenter().post(
        PipletConnectionDidDisconnectNotification, this,
        {{"processType", role}, {"isLastDisconnected", last ? "1" : "0"}});
}

void QANMessageCenter::signalRole(const std::string& role, int signal, bool shortcutsOnly,
                                  const char* format) {
    std::lock_guard lock(clientMapLock_);
    for (const auto& [fd, conn] : clientMap_) {
        bool match = shortcutsOnly ? isShortCutType(conn->processType) : conn->processType == role;
        // Our own pid can only appear when a client lives inside the service; never signal it.
        if (!match || conn->processPID <= 0 || conn->processPID == ::getpid()) continue;
        ::kill(conn->processPID, signal);
        SERVALO_LOG(LogLevel::Info, format, conn->processType.c_str(), conn->processPID);
    }
}

void QANMessageCenter::killShortCutProcess() {
    signalRole({}, SIGTERM, true, "已终止关联进程: %s,pid=%d");
}

void QANMessageCenter::forceKillProcess(const std::string& role) {
    signalRole(role, SIGKILL, false, "forceKill %s, pid=%d");
}

void QANMessageCenter::quitEngineAndAllShortCutProcess() {
    SERVALO_LOG(LogLevel::Info, "Engine 进程已经处于挂起状态，杀死之前发送消息给商店做上报");
    if (auto text = msg::serialise(msg::serviceEventToStore("appStoreMessageReportEngineExit"))) {
        forwardMessageTo(msg::kStore, *text);
    }
    forceKillProcess(msg::kEngine);
    killShortCutProcess();
}

}  // namespace servalo
