#pragma once
// Which processes run, read from /proc. A zombie (state Z) or a dead task (state X) does not
// count as running: it has exited and only waits to be reaped.
//
//   if (qan::process::processesNamed("Servalo", getuid()).empty()) start();
//   qan::process::signalProcessesNamed("Servalo", getuid(), SIGTERM);

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace qan::process {

bool isRunning(pid_t pid);

// Processes of effective user `uid` whose name is exactly `name`. The kernel keeps only the
// first 15 bytes of a name; a longer `name` also has to match the file name of argv[0].
std::vector<pid_t> processesNamed(std::string_view name, uid_t uid);

// Sends `signal` to every process processesNamed() finds. Returns how many received it.
int signalProcessesNamed(std::string_view name, uid_t uid, int signal);

// The value of variable `name` in the environment the process was started with; none when the
// process cannot be read or does not have it.
std::optional<std::string> environmentValue(pid_t pid, std::string_view name);

}  // namespace qan::process
