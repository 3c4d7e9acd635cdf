#include "Servalo/ProcessUtils.h"

#include "Servalo/ServaloLog.h"
#include "Servalo/StoreBundle.h"
#include "qan/paths/paths.h"
#include "qan/process/detached.h"
#include "qan/process/proc_query.h"

namespace servalo {

ProcessUtils::Environment ProcessUtils::defaultEnvironment() {
    Environment env;
    env.start = [](const std::vector<std::string>& argv, std::string* error) -> pid_t {
        const auto log = qan::paths::logs("com.velmora.qanmac") / "servalo.err";
        auto started = qan::process::startDetached(argv, {.stdoutFile = log, .stderrFile = log});
        if (!started.ok && error != nullptr) *error = started.error;
        return started.ok ? started.pid : -1;
    };
    env.runningStores = store_bundle::runningStorePids;
    env.existingBundle = store_bundle::existingBundle;
    return env;
}

ProcessUtils& ProcessUtils::sharedInstance() {
    static ProcessUtils instance(defaultEnvironment());
    return instance;
}

ProcessUtils::ProcessUtils(Environment environment) : env_(std::move(environment)) {}

void ProcessUtils::setStartedCallback(std::function<void(pid_t pid)> started) {
    std::lock_guard lock(mutex_);
    env_.started = std::move(started);
}

bool ProcessUtils::isProcessRunning(const std::string& bundleIdentifier) {
    if (bundleIdentifier.empty()) {
        SERVALO_LOG(LogLevel::Warn, "bundle id 为空，查询失败");
        return false;
    }
    // The service starts and watches no other application by bundle identifier.
    if (bundleIdentifier != store_bundle::kStoreBundleId) return false;
    std::vector<pid_t> pids = env_.runningStores();
    if (pids.empty()) return false;
    SERVALO_LOG(LogLevel::Info,
                "app status: hidden:%d, isActive:%d, isTerminated=%d, isFinishedLaunching=%d",
                store_bundle::startedInBackground(pids.front()) ? 1 : 0, 0, 0, 1);
    return true;
}

bool ProcessUtils::isQANMacRunning() { return isProcessRunning(store_bundle::kStoreBundleId); }

bool ProcessUtils::isQANMacInBackgroundRunning(pid_t pid) {
    for (pid_t running : env_.runningStores()) {
        if (running == pid && store_bundle::startedInBackground(pid)) {
            SERVALO_LOG(LogLevel::Info, "app pid:%d policy:%ld", static_cast<int>(pid), 1L);
            return true;
        }
    }
    return false;
}

bool ProcessUtils::isQANMacExist() {
    if (env_.existingBundle()) return true;
    SERVALO_LOG(LogLevel::Info, "qanMac is not exist.");
    return false;
}

void ProcessUtils::launchQANMacProcessWhenNotFound(bool background) {
    launchQANMacProcessWhenNotFoundWithCallBack(background, nullptr);
}

void ProcessUtils::launchQANMacProcessWhenNotFoundWithCallBack(bool background,
                                                               Completion completion) {
    std::vector<std::string> argv;
    std::function<void(pid_t)> started;
    {
        std::lock_guard lock(mutex_);
        SERVALO_LOG(LogLevel::Info, "launch start.runInBackground:%d isLaunching:%d",
                    background ? 1 : 0, isLaunching_ ? 1 : 0);
        std::optional<std::filesystem::path> bundle;
        // The store started last counts as running while its pid lives: until it has exec'd,
        // /proc does not show it under the store's name yet.
        bool busy = isLaunching_ || (lastStarted_ > 0 && qan::process::isRunning(lastStarted_)) ||
                    isQANMacRunning();
        if (!busy) bundle = env_.existingBundle();
        if (busy || !bundle) {
            if (!busy) SERVALO_LOG(LogLevel::Info, "qanMac is not exist.");
            SERVALO_LOG(LogLevel::Info, "launch is running");
            if (completion) completion(-1, {});
            return;
        }
        isLaunching_ = true;
        argv.push_back(store_bundle::executableOf(*bundle).string());
        if (background) argv.emplace_back(store_bundle::kRunBackgroundArgument);
        started = env_.started;
    }
    std::string error;
    pid_t pid = env_.start ? env_.start(argv, &error) : -1;
    {
        std::lock_guard lock(mutex_);
        isLaunching_ = false;
        if (pid > 0) lastStarted_ = pid;
    }
    if (pid <= 0) {
        SERVALO_LOG(LogLevel::Error, "launch failed: %s", error.c_str());
        if (completion) completion(-1, QANError{"ProcessUtils", -1, error});
        return;
    }
    SERVALO_LOG(LogLevel::Info, "App launched: %d", static_cast<int>(pid));
    if (started) started(pid);
    if (completion) completion(pid, {});
}

}  // namespace servalo
