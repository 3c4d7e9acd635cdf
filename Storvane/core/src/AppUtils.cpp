#include "StorvaneCore/AppUtils.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "KestromBase/QANRunningApplications.h"
#include "StoreLog.h"
#include "StorvaneEngine/QANSocketDataSender.h"
#include "qan/dispatch/main_loop.h"

namespace {

constexpr const char* kTag = "AppUtils";

std::atomic<bool> gIsRestart{false};
std::atomic<bool> gSkipPopupBlocking{false};
std::atomic<bool> gTerminateNow{false};

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void()>& terminateHandler() {
    static std::function<void()> handler;
    return handler;
}

// A process followed by its pidfd: once opened it names that very process, even when its pid
// is reused after it ended.
class ProcessHandle {
  public:
    explicit ProcessHandle(pid_t pid)
        : fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))), error_(fd_ < 0 ? errno : 0) {}
    ~ProcessHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    bool valid() const { return fd_ >= 0; }
    int openError() const { return error_; }

    // The process has ended (a zombie counts as ended).
    bool exited(int waitMs = 0) const {
        pollfd entry{fd_, POLLIN, 0};
        return ::poll(&entry, 1, waitMs) > 0;
    }
    // 0, or the errno of the failure.
    int signal(int sig) const {
        return ::syscall(SYS_pidfd_send_signal, fd_, sig, nullptr, 0) == 0 ? 0 : errno;
    }

  private:
    int fd_;
    int error_;
};

// Up to (seconds × 10, truncated) waits of 0.1 s for the process to end, then one more look.
bool waitUntilGone(const ProcessHandle& process, double seconds) {
    const int steps = seconds > 0 ? static_cast<int>(seconds * 10) : 0;
    for (int i = 0; i < steps; ++i) {
        if (process.exited(100)) return true;
    }
    return process.exited();
}

}  // namespace

void AppUtils::restartApp() {
    STORE_LOG_INFO(kTag, "restartApp");
    QANSocketDataSender::sendMessage("restartAppStore", std::nullopt, "service");
    gIsRestart = true;
    auto terminate = [] {
        std::function<void()> handler;
        {
            std::lock_guard lock(handlerMutex());
            handler = terminateHandler();
        }
        if (handler) {
            handler();
        } else {
            qan::dispatch::mainLoop().stop();
        }
    };
    qan::dispatch::Queue& main = qan::dispatch::mainQueue();
    if (main.isCurrent()) {
        terminate();
    } else {
        main.async(terminate);
    }
}

void AppUtils::setTerminateHandler(std::function<void()> handler) {
    std::lock_guard lock(handlerMutex());
    terminateHandler() = std::move(handler);
}

bool AppUtils::isRestart() { return gIsRestart; }
bool AppUtils::skipPopupBlocking() { return gSkipPopupBlocking; }
void AppUtils::setSkipPopupBlocking(bool skip) { gSkipPopupBlocking = skip; }
bool AppUtils::terminateNow() { return gTerminateNow; }
void AppUtils::setTerminateNow(bool now) { gTerminateNow = now; }

void AppUtils::resetFlags() {
    gIsRestart = false;
    gSkipPopupBlocking = false;
    gTerminateNow = false;
}

bool AppUtils::forceTerminateProcessWithPid(pid_t pid, double termTimeout, double killTimeout) {
    ProcessHandle process(pid);
    if (!process.valid()) {
        if (process.openError() == ESRCH || pid <= 0) {
            STORE_LOG_INFO(kTag, "进程(PID=%d)已不存在", pid);
            return true;
        }
        STORE_LOG_ERROR(kTag, "无法跟踪进程(PID=%d)，errno=%d", pid, process.openError());
        return false;
    }
    // Signal 0 only asks: ESRCH is gone, EPERM is another user's process that still runs.
    if (process.exited() || process.signal(0) == ESRCH) {
        STORE_LOG_INFO(kTag, "进程(PID=%d)已不存在", pid);
        return true;
    }
    if (termTimeout > 0) {
        process.signal(SIGTERM);
        if (waitUntilGone(process, termTimeout)) {
            STORE_LOG_INFO(kTag, "进程(PID=%d)已被 SIGTERM 终止", pid);
            return true;
        }
        STORE_LOG_WARN(kTag, "进程(PID=%d)未响应 SIGTERM，升级为 SIGKILL", pid);
    }
    if (int error = process.signal(SIGKILL); error != 0) {
        STORE_LOG_ERROR(kTag, "发送 SIGKILL 到进程(PID=%d)失败，errno=%d", pid, error);
        return process.exited();
    }
    if (waitUntilGone(process, killTimeout)) {
        STORE_LOG_INFO(kTag, "进程(PID=%d)已被 SIGKILL 终止", pid);
        return true;
    }
    STORE_LOG_ERROR(kTag, "进程(PID=%d)在 SIGKILL 后仍未退出", pid);
    return false;
}

bool AppUtils::forceTerminateProcessWithBundleID(const std::string& bundleId, double termTimeout,
                                                 double killTimeout) {
    std::vector<QANRunningApplication> matching;
    for (const QANRunningApplication& app : QANRunningApplications::list()) {
        if (!bundleId.empty() && app.bundleIdentifier == bundleId) matching.push_back(app);
    }
    if (matching.empty()) {
        STORE_LOG_INFO(kTag, "未找到 bundleID=%@ 的运行进程", bundleId.c_str());
        return true;
    }
    bool allGone = true;
    for (const QANRunningApplication& app : matching) {
        const std::string name = std::filesystem::path(app.bundlePath).stem().string();
        STORE_LOG_INFO(kTag, "强制终止进程 %@(PID=%d), bundleID=%@", name.c_str(), app.pid,
                       bundleId.c_str());
        allGone = forceTerminateProcessWithPid(app.pid, termTimeout, killTimeout) && allGone;
    }
    return allGone;
}

uid_t AppUtils::ownerUIDOfProcess(pid_t pid) {
    if (pid <= 0) {
        STORE_LOG_WARN(kTag, "ownerUIDOfProcess: 无效的 PID=%d", pid);
        return static_cast<uid_t>(-1);
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    if (!status) {
        const int error = errno;
        if (error == ENOENT || error == ESRCH) {
            STORE_LOG_INFO(kTag, "ownerUIDOfProcess: 进程(PID=%d)不存在", pid);
        } else {
            STORE_LOG_WARN(kTag, "ownerUIDOfProcess: sysctl 获取进程(PID=%d)信息失败, errno=%d",
                           pid, error);
        }
        return static_cast<uid_t>(-1);
    }
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Uid:", 0) != 0) continue;
        std::istringstream fields(line.substr(4));
        unsigned long real = 0;
        unsigned long effective = 0;
        if (fields >> real >> effective) return static_cast<uid_t>(effective);
    }
    STORE_LOG_INFO(kTag, "ownerUIDOfProcess: 进程(PID=%d)不存在", pid);
    return static_cast<uid_t>(-1);
}
