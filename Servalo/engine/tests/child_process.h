#pragma once
// A child process for tests: a pausing fork or a spawned program. Killed and reaped when it
// ends or goes out of scope, so no test leaves one behind.

#include <string>
#include <sys/types.h>
#include <vector>

namespace servalo::engine::testing {

class ChildProcess {
  public:
    // A child that waits until it is killed.
    ChildProcess();
    // `argv[0]` is the program's path.
    explicit ChildProcess(std::vector<std::string> argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void kill();
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};

}  // namespace servalo::engine::testing
