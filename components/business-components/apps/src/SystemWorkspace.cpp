#include <cstdlib>
#include <signal.h>
#include <system_error>
#include <unistd.h>

#include "KestromApps/QANAppBundle.h"
#include "KestromApps/QANWorkspace.h"
#include "KestromBase/OwnProgramCheck.h"
#include "KestromBase/QANRunningApplications.h"
#include "qan/paths/paths.h"
#include "qan/process/detached.h"
#include "qan/process/proc_query.h"

namespace fs = std::filesystem;

namespace {

class SystemWorkspace final : public QANWorkspace {
  public:
    std::vector<QANRunningApplication> runningApplicationsWithBundleIdentifier(
        const std::string& bundleIdentifier) override {
        std::vector<QANRunningApplication> matching;
        if (bundleIdentifier.empty()) {
            return matching;
        }
        for (QANRunningApplication& app : QANRunningApplications::list()) {
            if (app.bundleIdentifier == bundleIdentifier) {
                matching.push_back(std::move(app));
            }
        }
        return matching;
    }

    bool isRunning(pid_t pid) override { return qan::process::isRunning(pid); }
    bool terminate(pid_t pid) override { return pid > 0 && ::kill(pid, SIGTERM) == 0; }
    bool forceTerminate(pid_t pid) override { return pid > 0 && ::kill(pid, SIGKILL) == 0; }

    void openApplication(const std::string& bundlePath, const QANOpenOptions& options,
                         QANOpenCompletion completion) override {
        start(bundlePath, options, options.arguments, std::move(completion));
    }

    void openURL(const std::string& url, const std::optional<std::string>& bundlePath,
                 const QANOpenOptions& options, QANOpenCompletion completion) override {
        if (!bundlePath) {
            auto started = qan::process::startDetached({"xdg-open", url});
            if (completion) {
                completion(started.ok ? std::optional<pid_t>(started.pid) : std::nullopt,
                           started.error);
            }
            return;
        }
        std::vector<std::string> arguments = options.arguments;
        arguments.push_back(url);
        // The program hands a URL it receives to its running instance itself.
        QANOpenOptions forUrl = options;
        forUrl.createsNewApplicationInstance = true;
        start(*bundlePath, forUrl, arguments, std::move(completion));
    }

    std::optional<std::string> urlForApplicationWithBundleIdentifier(
        const std::string& bundleIdentifier) override {
        std::error_code ec;
        for (const fs::directory_entry& entry :
             fs::directory_iterator(qan::paths::applications(), ec)) {
            if (entry.path().extension() == ".app" &&
                QANAppBundle(entry.path()).bundleIdentifier() == bundleIdentifier) {
                return entry.path().string();
            }
        }
        return std::nullopt;
    }

  private:
    void start(const std::string& bundlePath, const QANOpenOptions& options,
               const std::vector<std::string>& arguments, QANOpenCompletion completion) {
        auto finish = [&completion](std::optional<pid_t> pid, const std::string& error) {
            if (completion) completion(pid, error);
        };
        QANAppBundle bundle(bundlePath);
        if (!options.createsNewApplicationInstance) {
            auto running = runningApplicationsWithBundleIdentifier(bundle.bundleIdentifier());
            if (!running.empty()) {
                return finish(running.front().pid, "");
            }
        }
        const std::string exe = bundle.executablePath().string();
        std::string reason;
        if (!kestrom::isOwnInstalledProgram(exe, &reason)) {
            return finish(std::nullopt, "not our own installed program: " + reason);
        }
        // Variables for the program travel through env(1): no shell ever sees them.
        std::vector<std::string> argv;
        if (!options.environment.empty()) {
            argv.push_back("/usr/bin/env");
            for (const auto& [name, value] : options.environment) {
                argv.push_back(name + "=" + value);
            }
        }
        argv.push_back(exe);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        auto started = qan::process::startDetached(argv);
        finish(started.ok ? std::optional<pid_t>(started.pid) : std::nullopt, started.error);
    }
};

}  // namespace

std::shared_ptr<QANWorkspace> QANWorkspace::shared() {
    static const std::shared_ptr<QANWorkspace> workspace = std::make_shared<SystemWorkspace>();
    return workspace;
}
