#pragma once
// Runs piplet_test_server for one test and stops it by its pid when it goes out of scope, also
// when the test fails.
//
//   qan::testsupport::TestRoot root;
//   piplet::testing::TestServerProcess server(root.path() / "s.sock", {"--mode", "respond"});
//   ASSERT_TRUE(server.started()) << server.error();
//   QANSocketClient client(server.socketPath());

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace piplet::testing {

class TestServerProcess {
  public:
    // Starts the server on `socketPath` with the extra flags and waits until the path appears.
    TestServerProcess(std::filesystem::path socketPath, std::vector<std::string> flags);
    ~TestServerProcess();
    TestServerProcess(const TestServerProcess&) = delete;
    TestServerProcess& operator=(const TestServerProcess&) = delete;

    bool started() const { return pid_ > 0 && error_.empty(); }
    const std::string& error() const { return error_; }
    std::string socketPath() const { return socketPath_.string(); }
    pid_t pid() const { return pid_; }

    // SIGTERM, then SIGKILL if it lingers; reaped. Harmless when already stopped.
    void stop();
    // A new server with the same socket path and flags.
    bool restart();

  private:
    bool start();

    std::filesystem::path socketPath_;
    std::vector<std::string> flags_;
    pid_t pid_ = -1;
    std::string error_;
};

// Lines the server appended to its --log file so far.
std::vector<std::string> readLogLines(const std::filesystem::path& file);

}  // namespace piplet::testing
