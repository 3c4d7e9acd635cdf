#include "ProbeRunner.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace apps {

namespace {

using Clock = std::chrono::steady_clock;

// Reaps the child, waiting at most until `deadline`; false when it is still running then.
bool reapBefore(pid_t pid, Clock::time_point deadline, int* status) {
    while (true) {
        pid_t done = ::waitpid(pid, status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return true;
        if (Clock::now() >= deadline) return false;
        ::usleep(10000);
    }
}

}  // namespace

GlimbraHelper::ProbeResult runWithTimeout(const std::vector<std::string>& argv,
                                          std::chrono::milliseconds timeout) {
    GlimbraHelper::ProbeResult result;
    if (argv.empty()) {
        result.error = "no program";
        return result;
    }
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        result.error = std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int spawnError = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawnError != 0) {
        ::close(out[0]);
        result.error = std::strerror(spawnError);
        return result;
    }
    result.launched = true;

    const Clock::time_point deadline = Clock::now() + timeout;
    bool open = true;
    while (open) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd fd{out[0], POLLIN, 0};
        int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[4096];
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            open = false;
        }
    }
    ::close(out[0]);
    int status = 0;
    if (!reapBefore(pid, deadline, &status)) {
        result.timedOut = true;
        ::kill(pid, SIGTERM);
        if (!reapBefore(pid, Clock::now() + std::chrono::milliseconds(500), &status)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        return result;
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace apps
