#include "service_control.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "GHOS_Diagnose/GHOSUtf8Text.h"
#include "qan/launchagent/launch_control.h"
#include "qan/paths/paths.h"
#include "qan/process/proc_query.h"
#include "service_log.h"

namespace piplet::service {

namespace {

std::mutex settingsMutex;
ServiceSettings currentSettings;

// A tool's output as a log line takes it: the logger drops a message that is not UTF-8.
std::string loggableText(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!ghos::isValidUtf8(text))
        for (char& c : text)
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return text;
}

// The service processes of this session: this user's processes of that name started with this
// process's home folder. Another session's service (another home) has its own socket and is
// never taken for ours, nor stopped; nor is a process whose environment cannot be read.
std::vector<pid_t> sessionProcessesNamed(const std::string& name) {
    const std::filesystem::path home = qan::paths::home().lexically_normal();
    std::vector<pid_t> pids = qan::process::processesNamed(name, ::getuid());
    std::erase_if(pids, [&](pid_t pid) {
        const auto theirs = qan::process::environmentValue(pid, "HOME");
        return !theirs || std::filesystem::path(*theirs).lexically_normal() != home;
    });
    return pids;
}

}  // namespace

ServiceSettings serviceSettings() {
    std::lock_guard lock(settingsMutex);
    return currentSettings;
}

void setServiceSettings(const ServiceSettings& settings) {
    std::lock_guard lock(settingsMutex);
    currentSettings = settings;
}

void pause100ms() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

std::string serviceTarget(const std::string& label) {
    return qan::launchagent::userDomain() + "/" + label;
}

std::string serviceSocketPath() {
    auto socket = qan::paths::socketPath("qanMac." + std::to_string(::getuid()) + ".socket");
    return socket ? socket.path().string() : std::string();
}

std::string serviceLogFolder() {
    const auto folder = qan::paths::logs(kBundleId);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        INSTALLER_LOG(kLogWarn, "Failed to create log dir: %@, error=%@", folder.c_str(),
                      ec.message().c_str());
        return "/tmp";
    }
    return folder.string();
}

bool isProcessRunning() {
    const std::string name = serviceSettings().processName;
    const std::string uid = std::to_string(::getuid());
    const bool running = !sessionProcessesNamed(name).empty();
    INSTALLER_LOG(kLogInfo, "isProcessRunning: process=%@, uid=%@, running=%@", name.c_str(),
                  uid.c_str(), running ? "YES" : "NO");
    return running;
}

ServiceStatus getServiceStatus(const std::string& label, const std::string& domain) {
    if (isProcessRunning()) return ServiceStatus::Running;
    auto r = qan::launchagent::launchctl("print", {domain + "/" + label});
    return r.launched && r.exitStatus == 0 ? ServiceStatus::LoadedNotRunning
                                           : ServiceStatus::NotLoaded;
}

bool isServiceSocketHealthy() {
    const std::string path = serviceSocketPath();
    if (path.empty()) return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            INSTALLER_LOG(kLogWarn, "Failed to stat socket path %@: %@", path.c_str(),
                          std::strerror(errno));
        return false;
    }
    return S_ISSOCK(st.st_mode);
}

bool waitForServiceSocketReady(int timeoutMs) {
    const std::string path = serviceSocketPath();
    for (int elapsed = 0;; elapsed += 100) {
        if (isServiceSocketHealthy()) {
            INSTALLER_LOG(kLogInfo, "Service socket ready after %dms, path=%@", elapsed,
                          path.c_str());
            return true;
        }
        if (elapsed >= timeoutMs) break;
        pause100ms();
    }
    INSTALLER_LOG(kLogWarn, "Service socket not ready within %dms, path=%@", timeoutMs,
                  path.c_str());
    return false;
}

int killProcessesNamed(const std::string& name) {
    int signalled = 0;
    for (const pid_t pid : sessionProcessesNamed(name)) {
        if (::kill(pid, SIGTERM) == 0) ++signalled;
    }
    return signalled > 0 ? 0 : 1;
}

void stopServiceByTargetAndName(const std::string& target, const std::string& processName) {
    if (!target.empty()) {
        if (runLaunchctl("bootout", {target}))
            INSTALLER_LOG(kLogInfo, "bootout success during stale-service recovery: %@",
                          target.c_str());
        else
            INSTALLER_LOG(kLogWarn, "bootout failed during stale-service recovery: %@",
                          target.c_str());
        pause100ms();
    }
    if (!processName.empty()) {
        const int status = killProcessesNamed(processName);
        INSTALLER_LOG(kLogInfo, "pkill %@ exit code: %d", processName.c_str(), status);
        pause100ms();
    }
}

bool runLaunchctl(const std::string& subcommand, const std::vector<std::string>& args) {
    auto r = qan::launchagent::launchctl(subcommand, args);
    if (!r.launched) {
        INSTALLER_LOG(kLogError, "launchctl %@ failed: %@", subcommand.c_str(), r.error.c_str());
        return false;
    }
    if (r.exitStatus != 0) {
        INSTALLER_LOG(kLogError, "launchctl %@ exited with code %d, stderr: %@", subcommand.c_str(),
                      r.exitStatus, loggableText(r.err).c_str());
        return false;
    }
    return true;
}

}  // namespace piplet::service
