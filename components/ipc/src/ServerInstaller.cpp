#include "Piplet/ServerInstaller.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "Piplet/PipletMonitor.h"
#include "qan/launchagent/launch_control.h"
#include "qan/launchagent/property_list.h"
#include "qan/paths/paths.h"
#include "qan/process/detached.h"
#include "service_control.h"
#include "service_log.h"

using namespace piplet;
using namespace piplet::service;
using qan::launchagent::PropertyList;

namespace {

std::optional<PropertyList> readInstalled(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    std::string error;
    return PropertyList::readFile(path, &error);
}

std::string firstProgramArgument(const std::optional<PropertyList>& plist) {
    if (!plist) return {};
    auto args = plist->stringArray("ProgramArguments");
    return args.empty() ? std::string() : args[0];
}

std::string fileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The template and the installed record agree: same executable, same non-missing "md5".
bool sameVersion(const PropertyList& templ, const std::optional<PropertyList>& installed,
                 const std::string& serverPath) {
    if (!installed || firstProgramArgument(installed) != serverPath) return false;
    auto newMd5 = templ.string("md5");
    auto oldMd5 = installed->string("md5");
    return newMd5 && oldMd5 && *newMd5 == *oldMd5;
}

bool kickstart(const std::string& target) {
    if (runLaunchctl("kickstart", {target})) {
        INSTALLER_LOG(kLogInfo, "kickstart success");
        return true;
    }
    INSTALLER_LOG(kLogWarn, "kickstart failed");
    return false;
}

// After a failed bootstrap launchd may still load (and, with KeepAlive, run) the job itself.
bool awaitAutoRecovery(const std::string& label, const std::string& domain,
                       const std::string& target) {
    for (int round = 1; round <= 50; ++round) {
        pause100ms();
        const int elapsed = round * 100;
        switch (getServiceStatus(label, domain)) {
            case ServiceStatus::LoadedNotRunning:
                INSTALLER_LOG(kLogInfo,
                              "Service auto-loaded by launchd after %dms, kickstarting...",
                              elapsed);
                return kickstart(target);
            case ServiceStatus::Running:
                INSTALLER_LOG(kLogInfo, "Service auto-recovered by launchd (KeepAlive) after %dms",
                              elapsed);
                return true;
            case ServiceStatus::NotLoaded:
                break;
        }
    }
    INSTALLER_LOG(kLogWarn, "bootstrap failed and service not auto-recovered after 5s");
    return false;
}

bool verifyRunning(const std::string& label, const std::string& domain) {
    pause100ms();
    const std::string socket = serviceSocketPath();
    if (getServiceStatus(label, domain) == ServiceStatus::Running &&
        waitForServiceSocketReady(kSocketWaitMs)) {
        INSTALLER_LOG(kLogInfo, "Service verified running with socket path %@", socket.c_str());
        return true;
    }
    INSTALLER_LOG(kLogError,
                  "Service verification failed - process not running or socket not ready after "
                  "start");
    return false;
}

void reportTask(const char* code) {
    PipletMonitor::sharedInstance().reportStartServerWithNewTask(code);
}

}  // namespace

bool isLaunchAgentsWritable() {
    if (qan::paths::home().empty()) {
        INSTALLER_LOG(kLogError, "Failed to get home directory");
        return false;
    }
    const auto folder = qan::paths::launchAgents();
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) {
        INSTALLER_LOG(kLogWarn, "Library directory is not writable, cannot create LaunchAgents");
        return false;
    }
    if (!std::filesystem::is_directory(folder, ec)) {
        INSTALLER_LOG(kLogError, "LaunchAgents path exists but is not a directory");
        return false;
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        INSTALLER_LOG(kLogWarn, "LaunchAgents directory is not writable");
        return false;
    }
    return true;
}

std::string serverPlistPath() {
    if (qan::paths::home().empty()) {
        INSTALLER_LOG(kLogError, "Failed to get home directory.");
        return {};
    }
    const auto folder = qan::paths::launchAgents();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        INSTALLER_LOG(kLogError, "Failed to create LaunchAgents directory: %@",
                      ec.message().c_str());
        return {};
    }
    return (folder / kPlistFileName).string();
}

bool installServer(const std::string& templatePlistPath, const std::string& serverPath) {
    const std::string installedPath = serverPlistPath();
    if (installedPath.empty()) return false;
    std::string error;
    auto templ = PropertyList::readFile(templatePlistPath, &error);
    if (!templ) {
        INSTALLER_LOG(kLogError, "Failed to read plist template: %@", error.c_str());
        return false;
    }
    const auto installed = readInstalled(installedPath);
    const std::string logFolder = serviceLogFolder();

    if (sameVersion(*templ, installed, serverPath)) {
        INSTALLER_LOG(kLogInfo, "Server version unchanged, ensuring service is running");
        return startServer();
    }
    INSTALLER_LOG(kLogInfo, "Server version changed, upgrading...");
    const std::string oldLabel = installed ? installed->string("Label").value_or("") : "";
    if (!oldLabel.empty()) {
        const std::string oldTarget = serviceTarget(oldLabel);
        INSTALLER_LOG(kLogInfo, "Booting out old service: %@", oldTarget.c_str());
        runLaunchctl("bootout", {oldTarget});
        pause100ms();
    }
    const std::string name = fileName(serverPath);
    if (!name.empty()) {
        const int status = killProcessesNamed(name);
        INSTALLER_LOG(kLogInfo, "pkill %@ exit code: %d", name.c_str(), status);
        pause100ms();
    }

    templ->setFirstString("ProgramArguments", serverPath);
    templ->setString("StandardErrorPath", logFolder + "/servalo.err");
    templ->setString("StandardOutPath", logFolder + "/servalo.log");
    if (!templ->writeFileAtomically(installedPath, &error)) {
        INSTALLER_LOG(kLogError, "Failed to write plist file");
        return false;
    }
    std::error_code ec;
    std::filesystem::permissions(
        installedPath,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
            std::filesystem::perms::group_read | std::filesystem::perms::others_read,
        ec);
    if (ec) {
        INSTALLER_LOG(kLogError, "Failed to set plist permissions:%@", ec.message().c_str());
        return false;
    }
    INSTALLER_LOG(kLogInfo, "Install Server Success");
    const std::string label = templ->string("Label").value_or("");
    if (!label.empty()) {
        const std::string target = serviceTarget(label);
        if (runLaunchctl("enable", {target}))
            INSTALLER_LOG(kLogInfo, "enable success: %@", target.c_str());
        else
            INSTALLER_LOG(kLogWarn, "enable failed for %@", target.c_str());
    }
    return startServer();
}

bool startServer() {
    const std::string installedPath = serverPlistPath();
    if (installedPath.empty()) return false;
    const std::string domain = qan::launchagent::userDomain();
    const auto installed = readInstalled(installedPath);
    const std::string label = installed ? installed->string("Label").value_or("") : "";
    if (label.empty()) {
        INSTALLER_LOG(kLogWarn, "No Label in plist, cannot manage service");
        return false;
    }
    const std::string target = serviceTarget(label);
    const std::string processName = fileName(firstProgramArgument(installed));

    ServiceStatus status = getServiceStatus(label, domain);
    if (status == ServiceStatus::Running) {
        if (isServiceSocketHealthy()) {
            INSTALLER_LOG(kLogInfo, "Service already running with healthy socket, skip start");
            return true;
        }
        INSTALLER_LOG(kLogWarn,
                      "Service process is running but socket path is missing, restarting "
                      "service. socket=%@",
                      serviceSocketPath().c_str());
        stopServiceByTargetAndName(target, processName);
        status = getServiceStatus(label, domain);
    }
    switch (status) {
        case ServiceStatus::NotLoaded:
            INSTALLER_LOG(kLogInfo, "Service not loaded, bootstrapping...");
            if (runLaunchctl("bootstrap", {domain, installedPath})) {
                INSTALLER_LOG(kLogInfo, "bootstrap success");
                if (!kickstart(target)) return false;
            } else {
                INSTALLER_LOG(kLogWarn, "bootstrap failed, polling for launchd auto-recovery...");
                if (!awaitAutoRecovery(label, domain, target)) return false;
            }
            break;
        case ServiceStatus::LoadedNotRunning:
            INSTALLER_LOG(kLogInfo, "Service loaded but not running, kickstarting...");
            if (!kickstart(target)) return false;
            break;
        case ServiceStatus::Running:
            break;
    }
    return verifyRunning(label, domain);
}

bool startServerWithTask(const std::string& serverPath) {
    if (isProcessRunning()) {
        if (isServiceSocketHealthy()) {
            INSTALLER_LOG(kLogInfo,
                          "Service already running with healthy socket, skip NSTask launch");
            return true;
        }
        INSTALLER_LOG(kLogWarn,
                      "Service already running but socket is stale before NSTask launch, "
                      "restarting. socket=%@",
                      serviceSocketPath().c_str());
        stopServiceByTargetAndName("", serviceSettings().processName);
    }
    std::error_code ec;
    if (!std::filesystem::exists(serverPath, ec)) {
        INSTALLER_LOG(kLogError, "Service executable not found: %@", serverPath.c_str());
        reportTask("-1");
        return false;
    }
    if (!std::filesystem::is_regular_file(serverPath, ec) ||
        ::access(serverPath.c_str(), X_OK) != 0) {
        INSTALLER_LOG(kLogError, "Service executable is not executable: %@", serverPath.c_str());
        reportTask("-2");
        return false;
    }
    qan::process::DetachedResult started;
    try {
        const std::string logFolder = serviceLogFolder();
        started = qan::process::startDetached(
            {serverPath},
            {.stdoutFile = logFolder + "/servalo.log", .stderrFile = logFolder + "/servalo.err"});
    } catch (const std::exception& e) {
        INSTALLER_LOG(kLogError, "Exception launching service via NSTask: %@", e.what());
        reportTask("-4");
        return false;
    }
    if (!started.ok) {
        INSTALLER_LOG(kLogError, "Failed to launch service via NSTask: %@", started.error.c_str());
        reportTask("-3");
        return false;
    }
    INSTALLER_LOG(kLogInfo, "Service launched via NSTask, PID: %d", static_cast<int>(started.pid));
    reportTask("0");
    if (waitForServiceSocketReady(kSocketWaitMs)) return true;
    INSTALLER_LOG(kLogError, "Service launched via NSTask but socket path is not ready: %@",
                  serviceSocketPath().c_str());
    return false;
}

std::string getDefaultServerPath() {
    const auto path = qan::paths::applicationSupport(kBundleId) / "helper" / kServiceProcessName;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        INSTALLER_LOG(kLogWarn, "默认路径不存在: %@", path.c_str());
        return {};
    }
    return path.string();
}
