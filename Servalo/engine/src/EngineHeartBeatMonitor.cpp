#include "Servalo/Engine/EngineHeartBeatMonitor.h"

#include <condition_variable>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "Servalo/ServaloLog.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/dispatch/timer.h"
#include "qan/uuid/uuid.h"

namespace servalo::engine {

namespace {
constexpr int32_t kDefaultCheckInterval = 5;
constexpr int32_t kDefaultTimeout = 75;
}  // namespace

HeartBeatSettings sanitisedHeartBeatSettings(int32_t checkInterval, int32_t timeout) {
    return {checkInterval > 0 ? checkInterval : kDefaultCheckInterval,
            timeout > 0 ? timeout : kDefaultTimeout};
}

// The one waiting ping. Taking it out of the slot happens under the lock, so exactly one side
// (the pong or the waiter's time-out) ends it.
struct EngineHeartBeatMonitor::PingSlot {
    std::mutex mutex;
    std::condition_variable answered;
    bool waiting = false;
    std::optional<bool> answer;
};

EngineHeartBeatMonitor::EngineHeartBeatMonitor(HeartBeatHooks hooks, HeartBeatSettings settings)
    : hooks_(std::move(hooks)),
      settings_(sanitisedHeartBeatSettings(settings.checkIntervalSeconds, settings.timeoutSeconds)),
      pingSlot_(std::make_shared<PingSlot>()) {
    if (!hooks_.pause) {
        hooks_.pause = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    }
}

EngineHeartBeatMonitor::~EngineHeartBeatMonitor() { stopMonitoring(); }

void EngineHeartBeatMonitor::startMonitoring() {
    if (isMonitoring_.exchange(true)) return;
    stopping_ = false;
    SERVALO_LOG(LogLevel::Info, "[EngineHeartBeatEngine] 准备开始心跳监控");
    SERVALO_LOG(LogLevel::Info, "[EngineHeartBeatEngine] 心跳检查时间间隔为 %d",
                settings_.checkIntervalSeconds);
    SERVALO_LOG(LogLevel::Info, "[EngineHeartBeatEngine] 心跳超时时间间隔为 %d",
                settings_.timeoutSeconds);
    queue_ = std::make_unique<qan::dispatch::SerialQueue>("servalo.engine.heartbeat");
    // A repeating timer runs from its creation.
    timer_ = qan::dispatch::Timer::repeating(std::chrono::seconds(settings_.checkIntervalSeconds),
                                             *queue_, [this] { runCheck(); });
    if (!timer_) {
        SERVALO_LOG(LogLevel::Error, "[EngineHeartBeatMonitor] 注册定时器失败: %s", "timer");
        return;
    }
    SERVALO_LOG(LogLevel::Info, "[EngineHeartBeatMonitor] 心跳监控线程成功启动");
}

void EngineHeartBeatMonitor::stopMonitoring() {
    if (!isMonitoring_.exchange(false)) return;
    // A running check may be waiting for a pong: end that wait so the stop does not last it,
    // and keep the ended wait from counting as a missed pong.
    stopping_ = true;
    deliverPong(false);
    timer_.reset();  // cancels and waits for a running check
    queue_.reset();
    SERVALO_LOG(LogLevel::Info, "[EngineHeartBeatMonitor] 心跳监听线程退出");
}

void EngineHeartBeatMonitor::updateLastHeartbeatTime(double seconds) {
    lastHeartbeatTime_.store(seconds);
    if (seconds > 0) timeoutState_.store(TimeoutState::Normal);
}

void EngineHeartBeatMonitor::onConnectionDidDisconnect(const std::string& processType,
                                                       bool isLastDisconnected) {
    if (isLastDisconnected && processType == "engine") lastHeartbeatTime_.store(-1);
}

void EngineHeartBeatMonitor::runCheck() {
    const double last = lastHeartbeatTime_.load();
    if (last < 0) return;
    const auto silence = static_cast<int64_t>(hooks_.now() - last);
    const int64_t threshold = settings_.timeoutSeconds;
    if (silence > 2 * threshold) {
        if (timeoutState_.exchange(TimeoutState::Twice) != TimeoutState::Twice) {
            SERVALO_LOG(LogLevel::Warn,
                        "[EngineHeartBeatEngine] 心跳超时 %llds（阈值 %llds），累计超时次数>=2，"
                        "进入 engine 关闭流程",
                        static_cast<long long>(silence), static_cast<long long>(2 * threshold));
        }
        if (judgeEngineStatusBySendMessage()) {
            SERVALO_LOG(LogLevel::Info,
                        "[EngineHeartBeatEngine] 发送 ping 消息之后成功收到了 pong 回复，engine "
                        "不需要关闭");
            timeoutState_.store(TimeoutState::Normal);
        } else if (!stopping_) {
            SERVALO_LOG(LogLevel::Warn,
                        "[EngineHeartBeatEngine] 发送 ping 消息之后没有收到 pong 回复，执行 engine "
                        "关闭流程");
            shutDownEngine();
        }
    } else if (silence > threshold) {
        TimeoutState expected = TimeoutState::Normal;
        if (timeoutState_.compare_exchange_strong(expected, TimeoutState::Once)) {
            SERVALO_LOG(LogLevel::Info,
                        "[EngineHeartBeatEngine] 心跳超时 %llds（阈值 %llds），累计超时次数为 1 "
                        "次，暂时无需处理",
                        static_cast<long long>(silence), static_cast<long long>(threshold));
        }
    } else if (timeoutState_.exchange(TimeoutState::Normal) != TimeoutState::Normal) {
        SERVALO_LOG(LogLevel::Info, "[EngineHeartBeatEngine] 心跳恢复正常，超时状态重置");
    }
}

bool EngineHeartBeatMonitor::judgeEngineStatusBySendMessage() {
    if (!hooks_.sendPing) {
        SERVALO_LOG(LogLevel::Warn,
                    "[EngineHeartBeatMonitor] 此时 messagecenter 没有初始化，无法发送消息");
        return false;
    }
    SERVALO_LOG(LogLevel::Info, "[EngineHeartBeatMonitor] 构建 ping 的探测消息");
    const nlohmann::json request = {{"type", "request"},
                                    {"action", "servicePing"},
                                    {"to", "engine"},
                                    {"from", "service"},
                                    {"request_id", qan::uuid::randomUpperCase()},
                                    {"timeout_ms", 3000}};
    {
        std::lock_guard lock(pingSlot_->mutex);
        pingSlot_->waiting = true;
        pingSlot_->answer.reset();
    }
    SERVALO_LOG(LogLevel::Info, "[EngineHeartBeatMonitor] 发送 ping 的探测消息");
    hooks_.sendPing(request.dump());
    bool alive = false;
    {
        std::unique_lock lock(pingSlot_->mutex);
        const bool woken = pingSlot_->answered.wait_for(
            lock, hooks_.pongWait, [&] { return pingSlot_->answer.has_value(); });
        pingSlot_->waiting = false;
        if (woken) {
            alive = *pingSlot_->answer;
        }
        lock.unlock();
        if (woken) {
            SERVALO_LOG(LogLevel::Info, "[EngineHeartBeatMonitor] 收到 pong 回复");
            if (alive) updateLastHeartbeatTime(hooks_.now());
        } else {
            SERVALO_LOG(LogLevel::Warn, "[EngineHeartBeatMonitor] 等待 pong 超时");
        }
    }
    SERVALO_LOG(LogLevel::Info, "[EngineHeartBeatMonitor] 最终得到的 engine 是否是存活的？ %s",
                alive ? "YES" : "NO");
    return alive;
}

void EngineHeartBeatMonitor::deliverPong(bool alive) {
    {
        std::lock_guard lock(pingSlot_->mutex);
        if (!pingSlot_->waiting || pingSlot_->answer) return;
        pingSlot_->answer = alive;
    }
    if (alive) {
        SERVALO_LOG(LogLevel::Info,
                    "[EngineHeartBeatMonitor] 成功收到 ping 的探测回复，engine 处于正常状态");
    }
    pingSlot_->answered.notify_all();
}

bool EngineHeartBeatMonitor::isPingWaiting() const {
    std::lock_guard lock(pingSlot_->mutex);
    return pingSlot_->waiting && !pingSlot_->answer;
}

void EngineHeartBeatMonitor::shutDownEngine() {
    if (hooks_.hasShortcutProcesses && hooks_.hasShortcutProcesses()) {
        SERVALO_LOG(LogLevel::Info,
                    "[EngineHeartBeatEngine] 当前用户存在打开的 APP 窗口，需要弹窗提示用户即将关闭 "
                    "engine");
        if (hooks_.showEngineExitDialog) hooks_.showEngineExitDialog();
        hooks_.pause(hooks_.dialogPause);
    } else {
        SERVALO_LOG(LogLevel::Info,
                    "[EngineHeartBeatEngine] 当前用户没有打开的 APP 窗口，直接关闭 engine "
                    "即可，不需要弹窗提示用户");
    }
    if (hooks_.quitEngineAndAllShortCutProcess) hooks_.quitEngineAndAllShortCutProcess();
    lastHeartbeatTime_.store(-1);
    timeoutState_.store(TimeoutState::Normal);
    if (hooks_.resetFirstHeartBeat) hooks_.resetFirstHeartBeat();
}

}  // namespace servalo::engine
