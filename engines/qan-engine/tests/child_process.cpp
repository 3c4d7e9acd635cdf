#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qan_engine::testing {

namespace {

// Polls for the child's end for at most `bound`.
std::optional<int> reap(pid_t pid, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& outputFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        error_ = "cannot start " + argv[0] + ": " + std::strerror(rc);
    else
        pid_ = pid;
}

ChildProcess::~ChildProcess() { stop(); }

std::optional<int> ChildProcess::waitForExit() {
    if (pid_ > 0 && !status_) status_ = reap(pid_, std::chrono::seconds(30));
    return status_;
}

bool ChildProcess::running() {
    if (pid_ <= 0 || status_) return false;
    status_ = reap(pid_, std::chrono::milliseconds(0));
    return !status_;
}

void ChildProcess::stop() {
    if (pid_ <= 0 || status_) return;
    ::kill(pid_, SIGTERM);
    status_ = reap(pid_, std::chrono::seconds(5));
    if (status_) return;
    ::kill(pid_, SIGKILL);
    status_ = reap(pid_, std::chrono::seconds(30));
}

}  // namespace qan_engine::testing
