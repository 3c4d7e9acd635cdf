#pragma once
// The programs the Windows stand-in runs for its apps: each under `wine`, only when wine is
// installed, started detached and stopped by the pid it was started with.
//
//   qan_engine::AppRunner runner(logFolder);
//   auto started = runner.startUnderWine("com.velmora.macexe.game", "/games/game.exe");
//   if (!started.ok) answerError(started.error);     // names the missing tool
//   runner.stop("com.velmora.macexe.game");

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace qan_engine {

class AppRunner {
  public:
    struct Started {
        bool ok = false;
        pid_t pid = -1;
        bool toolMissing = false;  // wine is not installed
        std::string error;
    };

    // Output of the programs is appended to "<package>.log" in `logFolder`.
    explicit AppRunner(std::filesystem::path logFolder);
    ~AppRunner();
    AppRunner(const AppRunner&) = delete;
    AppRunner& operator=(const AppRunner&) = delete;

    Started startUnderWine(const std::string& packageName, const std::filesystem::path& program);
    // SIGTERM to the app's program when it still runs; false when none was running.
    bool stop(const std::string& packageName);
    void stopAll();

  private:
    const std::filesystem::path logFolder_;
    std::mutex mutex_;
    std::map<std::string, pid_t> running_;
};

}  // namespace qan_engine
