#include "qan/launchagent/launch_control.h"

#include <memory>
#include <mutex>
#include <unistd.h>

#include "direct_backend.h"
#include "systemd_backend.h"

namespace qan::launchagent {

namespace {

std::mutex settingsMutex;
Settings currentSettings;

// The label of "<domain>/<label>" in this user's domain; empty when malformed or foreign.
std::string labelOfTarget(const std::string& target) {
    const std::string prefix = userDomain() + "/";
    if (target.rfind(prefix, 0) != 0) return {};
    std::string label = target.substr(prefix.size());
    return label.find('/') == std::string::npos ? label : std::string();
}

std::unique_ptr<detail::ServiceBackend> backendFor(const Settings& s) {
    if (detail::userManagerRuns(s.systemctl))
        return std::make_unique<detail::SystemdBackend>(s.systemctl);
    return std::make_unique<detail::DirectBackend>();
}

}  // namespace

namespace detail {

process::RunResult finished(int status, std::string message) {
    process::RunResult r;
    r.launched = true;
    r.exitStatus = status;
    r.err = std::move(message);
    return r;
}

}  // namespace detail

std::string userDomain() { return "gui/" + std::to_string(::getuid()); }

Settings settings() {
    std::lock_guard lock(settingsMutex);
    return currentSettings;
}

void setSettings(const Settings& settings) {
    std::lock_guard lock(settingsMutex);
    currentSettings = settings;
}

Backend activeBackend() {
    return detail::userManagerRuns(settings().systemctl) ? Backend::SystemdUser : Backend::Direct;
}

process::RunResult launchctl(const std::string& subcommand, const std::vector<std::string>& args) {
    using detail::finished;
    if (subcommand == "bootstrap") {
        if (args.size() != 2 || args[0] != userDomain())
            return finished(kExitUsage, "Usage: bootstrap gui/<uid> <plist path>");
        std::string error;
        auto job = detail::readJob(args[1], &error);
        if (!job) return finished(kExitBootstrapFailed, error);
        return backendFor(settings())->bootstrap(*job);
    }
    const bool known = subcommand == "kickstart" || subcommand == "bootout" ||
                       subcommand == "enable" || subcommand == "print";
    if (!known) return finished(kExitUsage, "Unrecognized subcommand: " + subcommand);
    const std::string label = args.size() == 1 ? labelOfTarget(args[0]) : std::string();
    if (label.empty()) return finished(kExitUsage, "Usage: " + subcommand + " gui/<uid>/<label>");

    auto backend = backendFor(settings());
    if (subcommand == "kickstart") return backend->kickstart(label);
    if (subcommand == "bootout") return backend->bootout(label);
    if (subcommand == "enable") return backend->enable(label);
    return backend->print(label);
}

}  // namespace qan::launchagent
