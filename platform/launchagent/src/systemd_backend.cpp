#include "systemd_backend.h"

#include <fstream>

#include "qan/launchagent/launch_control.h"
#include "qan/paths/paths.h"
#include "unit_file.h"

namespace qan::launchagent::detail {

namespace {

std::filesystem::path unitPath(const std::string& label) {
    return paths::configHome() / "systemd" / "user" / unitName(label);
}

}  // namespace

bool userManagerRuns(const std::string& systemctl) {
    auto r = process::run({systemctl, "--user", "show-environment"});
    return r.launched && r.exitStatus == 0;
}

process::RunResult SystemdBackend::systemctl(std::vector<std::string> args) const {
    args.insert(args.begin(), {systemctl_, "--user"});
    return process::run(args, {.out = process::Output::Capture, .err = process::Output::Capture});
}

process::RunResult SystemdBackend::bootstrap(const Job& job) {
    std::string error;
    auto unit = renderUnit(job, &error);
    if (!unit) return finished(kExitBootstrapFailed, error);
    const auto path = unitPath(job.label);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::trunc);
    out << *unit;
    out.close();
    if (!out) return finished(kExitBootstrapFailed, "cannot write " + path.string());
    auto reload = systemctl({"daemon-reload"});
    if (reload.launched && reload.exitStatus != 0) reload.exitStatus = kExitBootstrapFailed;
    return reload;
}

process::RunResult SystemdBackend::kickstart(const std::string& label) {
    return systemctl({"start", unitName(label)});
}

process::RunResult SystemdBackend::bootout(const std::string& label) {
    auto stop = systemctl({"stop", unitName(label)});
    if (!stop.launched) return stop;
    systemctl({"disable", unitName(label)});
    std::error_code ec;
    std::filesystem::remove(unitPath(label), ec);
    systemctl({"daemon-reload"});
    return stop;
}

process::RunResult SystemdBackend::enable(const std::string& label) {
    return systemctl({"enable", unitName(label)});
}

process::RunResult SystemdBackend::print(const std::string& label) {
    auto show = systemctl({"show", "--property=LoadState", "--value", unitName(label)});
    if (!show.launched) return show;
    if (show.exitStatus == 0 && show.out.rfind("loaded", 0) == 0) return finished(0);
    return finished(kExitNoSuchService, "Could not find service \"" + label + "\" in domain");
}

}  // namespace qan::launchagent::detail
