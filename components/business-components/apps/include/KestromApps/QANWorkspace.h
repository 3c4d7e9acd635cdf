#pragma once
// The running applications and their starts, as the helpers for the product's other programs
// need them. An application is an app bundle (X.app/Contents/{Info.plist,MacOS/}); a process
// belongs to the bundle that holds its executable.
//
//   auto workspace = QANWorkspace::shared();
//   for (const QANRunningApplication& app :
//        workspace->runningApplicationsWithBundleIdentifier("com.velmora.qanmac.launchpad"))
//       workspace->terminate(app.pid);
//   workspace->openApplication(bundle, {.arguments = {"--lp-relaunch-after-install"}},
//                              [](std::optional<pid_t> pid, const std::string& error) { ... });
//
// The shared workspace starts only our own installed programs (kestrom::isOwnInstalledProgram)
// and runs completions on the caller's thread. Tests put a fake in its place.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "KestromBase/QANRunningApplications.h"

struct QANOpenOptions {
    bool activates = true;
    bool hides = false;
    bool addsToRecentItems = false;
    // A running instance of the application is used instead of starting another.
    bool createsNewApplicationInstance = false;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
};

// The started (or reused) process, or none with the reason.
using QANOpenCompletion = std::function<void(std::optional<pid_t> pid, const std::string& error)>;

class QANWorkspace {
  public:
    virtual ~QANWorkspace() = default;

    virtual std::vector<QANRunningApplication> runningApplicationsWithBundleIdentifier(
        const std::string& bundleIdentifier) = 0;
    virtual bool isRunning(pid_t pid) = 0;
    // Asks the process to end; false when the request was refused.
    virtual bool terminate(pid_t pid) = 0;
    virtual bool forceTerminate(pid_t pid) = 0;
    virtual void openApplication(const std::string& bundlePath, const QANOpenOptions& options,
                                 QANOpenCompletion completion) = 0;
    // With a bundle the URL goes to that application, else to the desktop's default handler.
    virtual void openURL(const std::string& url, const std::optional<std::string>& bundlePath,
                         const QANOpenOptions& options, QANOpenCompletion completion) = 0;
    // The installed application with that bundle identifier, if the system knows one.
    virtual std::optional<std::string> urlForApplicationWithBundleIdentifier(
        const std::string& bundleIdentifier) = 0;

    static std::shared_ptr<QANWorkspace> shared();
};
