#pragma once
// Whether the store runs, and its start, normally or hidden in the background, at most one
// start at a time.
//
//   auto& utils = servalo::ProcessUtils::sharedInstance();
//   utils.launchQANMacProcessWhenNotFound(/*background=*/true);
//   utils.launchQANMacProcessWhenNotFoundWithCallBack(false, [](pid_t pid, const QANError& e) {
//       // pid -1 and no error: nothing needed starting (running, starting, or no bundle)
//   });

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "qan/error/qan_error.h"

namespace servalo {

class ProcessUtils {
  public:
    using Completion = std::function<void(pid_t pid, const QANError& error)>;

    struct Environment {
        // Starts argv detached; the started pid, or an error text.
        std::function<pid_t(const std::vector<std::string>& argv, std::string* error)> start;
        std::function<std::vector<pid_t>()> runningStores;
        std::function<std::optional<std::filesystem::path>()> existingBundle;
        // Told the pid of every store it started.
        std::function<void(pid_t pid)> started;
    };

    static ProcessUtils& sharedInstance();
    // The product's own environment: bundles under qan::paths::applications(), output
    // appended to the service's log.
    static Environment defaultEnvironment();

    explicit ProcessUtils(Environment environment);
    void setStartedCallback(std::function<void(pid_t pid)> started);

    bool isProcessRunning(const std::string& bundleIdentifier);
    bool isQANMacRunning();
    bool isQANMacInBackgroundRunning(pid_t pid);
    bool isQANMacExist();
    void launchQANMacProcessWhenNotFound(bool background);
    void launchQANMacProcessWhenNotFoundWithCallBack(bool background, Completion completion);

  private:
    Environment env_;
    std::mutex mutex_;
    bool isLaunching_ = false;
    pid_t lastStarted_ = -1;
};

}  // namespace servalo
