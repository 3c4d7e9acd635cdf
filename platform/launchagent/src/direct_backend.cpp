#include "direct_backend.h"

#include <chrono>
#include <signal.h>
#include <thread>
#include <unistd.h>

#include "qan/launchagent/launch_control.h"
#include "qan/process/detached.h"
#include "qan/process/proc_query.h"

namespace qan::launchagent::detail {

namespace {

constexpr auto kStopGrace = std::chrono::milliseconds(1000);
constexpr auto kStopPoll = std::chrono::milliseconds(20);

process::RunResult noSuchService(const std::string& label) {
    return finished(kExitNoSuchService, "Could not find service \"" + label + "\" in domain");
}

process::RunResult startUnlessRunning(const Job& job) {
    if (!process::processesNamed(processName(job), ::getuid()).empty()) return finished(0);
    auto started = process::startDetached(
        job.programArguments, {.stdoutFile = job.stdoutPath, .stderrFile = job.stderrPath});
    return started.ok ? finished(0) : finished(1, started.error);
}

}  // namespace

process::RunResult DirectBackend::bootstrap(const Job& job) {
    auto r = startUnlessRunning(job);
    if (r.exitStatus != 0) r.exitStatus = kExitBootstrapFailed;
    return r;
}

process::RunResult DirectBackend::kickstart(const std::string& label) {
    auto job = findJob(label);
    return job ? startUnlessRunning(*job) : noSuchService(label);
}

process::RunResult DirectBackend::bootout(const std::string& label) {
    auto job = findJob(label);
    if (!job) return noSuchService(label);
    const std::string name = processName(*job);
    process::signalProcessesNamed(name, ::getuid(), SIGTERM);
    for (auto waited = std::chrono::milliseconds(0); waited < kStopGrace; waited += kStopPoll) {
        if (process::processesNamed(name, ::getuid()).empty()) return finished(0);
        std::this_thread::sleep_for(kStopPoll);
    }
    process::signalProcessesNamed(name, ::getuid(), SIGKILL);
    return finished(0);
}

process::RunResult DirectBackend::enable(const std::string& label) {
    return findJob(label) ? finished(0) : noSuchService(label);
}

process::RunResult DirectBackend::print(const std::string& label) {
    return findJob(label) ? finished(0) : noSuchService(label);
}

}  // namespace qan::launchagent::detail
