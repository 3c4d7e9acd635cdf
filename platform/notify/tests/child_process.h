#pragma once
// A child program started by a test, with its standard streams piped to the test. The
// destructor kills and reaps a child that is still running, so a failing test leaves nothing
// behind.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qan::notify::testing {

class ChildProcess {
  public:
    // `env` sets (value) or removes (nullopt) variables of the test's environment for the
    // child. Throws std::runtime_error when the program cannot be started.
    ChildProcess(std::vector<std::string> argv,
                 std::map<std::string, std::optional<std::string>> env = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of standard output without its newline, or nullopt at end of output or
    // when nothing came within `limit`.
    std::optional<std::string> readLine(std::chrono::milliseconds limit);
    // The rest of standard error, read until the child closes it or `limit` runs out.
    std::string readStderr(std::chrono::milliseconds limit);
    void writeLine(const std::string& line);
    void closeStdin();
    // The exit status, or nullopt when the child did not exit within `limit`.
    std::optional<int> waitExit(std::chrono::milliseconds limit);

    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    std::string pending_;
    bool reaped_ = false;
};

}  // namespace qan::notify::testing
