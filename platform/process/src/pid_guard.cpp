#include "qan/process/pid_guard.h"

#include <chrono>
#include <signal.h>
#include <sys/wait.h>
#include <thread>

#include "qan/process/proc_query.h"

namespace qan::process {

namespace {

bool goneOrReaped(pid_t pid) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return true;
    return !isRunning(pid);
}

}  // namespace

void PidGuard::stop() {
    if (pid_ <= 0) return;
    const pid_t pid = pid_;
    pid_ = -1;
    if (::kill(pid, SIGTERM) != 0) {
        ::waitpid(pid, nullptr, WNOHANG);
        return;
    }
    for (int i = 0; i < 100; ++i) {
        if (goneOrReaped(pid)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace qan::process
