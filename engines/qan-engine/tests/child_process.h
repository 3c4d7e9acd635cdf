#pragma once
// A program a test runs as its own child: started with posix_spawn, output appended to a file,
// stopped by its pid (SIGTERM, then SIGKILL) and reaped when the object goes away, also when
// the test fails.
//
//   ChildProcess engine({QAN_ENGINE_EXE, "--role", "engine"}, root.path() / "engine.out");
//   ASSERT_TRUE(engine.started()) << engine.error();
//   std::optional<int> status = engine.waitForExit();   // a waitpid() status

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qan_engine::testing {

class ChildProcess {
  public:
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& outputFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    const std::string& error() const { return error_; }
    pid_t pid() const { return pid_; }

    // The waitpid() status once the child has ended; empty when it still runs after a generous
    // bound.
    std::optional<int> waitForExit();
    bool running();
    // SIGTERM, then SIGKILL when it lingers; reaped. Harmless when already stopped.
    void stop();

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string error_;
};

}  // namespace qan_engine::testing
