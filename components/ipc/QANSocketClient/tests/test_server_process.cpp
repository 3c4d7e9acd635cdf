#include "test_server_process.h"

#include <chrono>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace piplet::testing {

TestServerProcess::TestServerProcess(std::filesystem::path socketPath,
                                     std::vector<std::string> flags)
    : socketPath_(std::move(socketPath)), flags_(std::move(flags)) {
    start();
}

TestServerProcess::~TestServerProcess() { stop(); }

bool TestServerProcess::start() {
    error_.clear();
    std::vector<std::string> args = {PIPLET_TEST_SERVER, "--socket", socketPath_.string()};
    args.insert(args.end(), flags_.begin(), flags_.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        error_ = std::string("cannot start ") + PIPLET_TEST_SERVER;
        return false;
    }
    for (int i = 0; i < 500; ++i) {
        std::error_code ec;
        if (std::filesystem::exists(socketPath_, ec)) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "piplet_test_server exited before listening";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    error_ = "piplet_test_server did not listen on " + socketPath_.string();
    return false;
}

void TestServerProcess::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

bool TestServerProcess::restart() {
    stop();
    std::error_code ec;
    std::filesystem::remove(socketPath_, ec);
    return start();
}

std::vector<std::string> readLogLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace piplet::testing
