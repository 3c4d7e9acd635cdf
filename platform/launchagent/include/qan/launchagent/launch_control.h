#pragma once
// The launchctl of this platform: the subcommands the product uses, run against the per-user
// service manager (systemd --user) when one runs, otherwise against the install records in
// qan::paths::launchAgents() with the program started directly.
//
//   auto r = qan::launchagent::launchctl("bootstrap", {"gui/1000", plistPath});
//   if (!r.launched) report(r.error);               // the service manager could not be asked
//   else if (r.exitStatus != 0) report(r.err);
//
// Subcommands: "bootstrap" <domain> <plist path>, and "kickstart", "bootout", "enable",
// "print" with a service target <domain>/<label>. The only domain is "gui/<uid>" of the
// calling user. Exit status 113 means no such service, 64 a malformed request, 5 a failed
// bootstrap.
//
// Direct mode (no user manager): a job is loaded while its record exists; bootstrap and
// kickstart start its ProgramArguments detached (setsid) unless a process of that name runs,
// appending output to StandardOutPath / StandardErrorPath; bootout stops those processes
// (SIGTERM, then SIGKILL after a grace period); enable only checks the job exists.
// With a user manager: bootstrap writes the unit "<label>.service" under
// $XDG_CONFIG_HOME/systemd/user and reloads; the others map to start, stop (and unit
// removal), enable and the unit's LoadState.

#include <string>
#include <vector>

#include "qan/process/run.h"

namespace qan::launchagent {

// Tool paths, so tests can substitute fakes and check what would be run.
struct Settings {
    std::string systemctl = "systemctl";
};

Settings settings();
void setSettings(const Settings& settings);

enum class Backend { SystemdUser, Direct };

// SystemdUser when `systemctl --user show-environment` succeeds.
Backend activeBackend();

// The calling user's domain, "gui/<uid>".
std::string userDomain();

inline constexpr int kExitNoSuchService = 113;
inline constexpr int kExitUsage = 64;
inline constexpr int kExitBootstrapFailed = 5;

process::RunResult launchctl(const std::string& subcommand, const std::vector<std::string>& args);

}  // namespace qan::launchagent
