#include "Servalo/Engine/EngineAppMonitor.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Servalo/ServaloLog.h"

namespace servalo::engine {

struct EngineAppMonitor::State {
    std::atomic<bool> monitoring{false};
    std::atomic<bool> started{false};
    // Written by stopMonitoring to end the wait; closed when the last holder lets go, which
    // may be the wait's own thread.
    int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~State() {
        if (wakeFd >= 0) ::close(wakeFd);
    }
};

namespace {

int openPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// True when the process ended, false when the wait failed or was stopped.
bool waitForExit(pid_t pid, int wakeFd, bool& stopped) {
    stopped = false;
    const int pidfd = openPidfd(pid);
    if (pidfd < 0) {
        // A pid that is already gone has ended; any other failure is reported as such.
        if (errno == ESRCH) return true;
        SERVALO_LOG(LogLevel::Error, "kqueue 创建失败");
        return false;
    }
    SERVALO_LOG(LogLevel::Info, "kqueue_fd:%d", pidfd);
    pollfd fds[2] = {{pidfd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int ready = 0;
    do {
        ready = ::poll(fds, 2, -1);
    } while (ready < 0 && errno == EINTR);
    bool exited = ready > 0 && (fds[0].revents & (POLLIN | POLLHUP)) != 0;
    stopped = ready > 0 && (fds[1].revents & POLLIN) != 0 && !exited;
    ::close(pidfd);
    SERVALO_LOG(LogLevel::Info, "KQueue 文件描述符已关闭。");
    return exited;
}

}  // namespace

EngineAppMonitor::EngineAppMonitor(pid_t pid) : targetPid_(pid), state_(std::make_shared<State>()) {
    SERVALO_LOG(LogLevel::Info, "开始监听引擎进程号:%d", static_cast<int>(pid));
}

EngineAppMonitor::~EngineAppMonitor() {
    stopMonitoring();
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();  // destroyed from its own callback; the state outlives us
        } else {
            thread_.join();
        }
    }
}

bool EngineAppMonitor::startMonitoring(ExitCallback callback) {
    if (state_->started.exchange(true)) return false;
    state_->monitoring = true;
    if (state_->wakeFd < 0) {
        state_->monitoring = false;
        SERVALO_LOG(LogLevel::Error, "kqueue 创建失败");
        if (callback) callback(false);
        return true;
    }
    thread_ = std::thread([state = state_, pid = targetPid_, callback = std::move(callback)] {
        bool stopped = false;
        const bool exited = waitForExit(pid, state->wakeFd, stopped);
        // Whoever clears the flag first owns the ending: a stop that came first means no call.
        if (!state->monitoring.exchange(false)) return;
        SERVALO_LOG(LogLevel::Info,
                    exited ? "KQueue 检测到 PID %d 已退出。" : "KQueue 监听出错或主动退出。",
                    static_cast<int>(pid));
        SERVALO_LOG(LogLevel::Info, "已停止 Kqueue 监控 PID: %d", static_cast<int>(pid));
        if (callback) callback(exited);
    });
    return true;
}

void EngineAppMonitor::stopMonitoring() {
    if (!state_->monitoring.exchange(false)) return;
    if (state_->wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(state_->wakeFd, &one, sizeof one);
    }
    SERVALO_LOG(LogLevel::Info, "已停止 Kqueue 监控 PID: %d", static_cast<int>(targetPid_));
}

bool EngineAppMonitor::isMonitoring() const { return state_->monitoring.load(); }

}  // namespace servalo::engine
