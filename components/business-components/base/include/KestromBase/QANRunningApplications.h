#pragma once
// The current user's running applications, as far as they run from an app bundle.
//
//   for (const auto& app : QANRunningApplications::list()) {
//       if (app.bundleIdentifier == "com.velmora.qanmac.engine") use(app.bundlePath);
//   }
//
// A process counts when its executable lies at "<X>.app/Contents/MacOS/<name>": the bundle path
// is "<X>.app" and the bundle identifier is "CFBundleIdentifier" of its "Contents/Info.plist"
// (empty when that cannot be read). Processes are listed in ascending pid order.

#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

struct QANRunningApplication {
    pid_t pid = 0;
    std::string bundleIdentifier;
    std::string bundlePath;
    bool operator==(const QANRunningApplication&) const = default;
};

using QANRunningApplicationsProvider = std::function<std::vector<QANRunningApplication>()>;

class QANRunningApplications {
  public:
    // Reads `procRoot` (normally "/proc"): processes whose entry is owned by the effective user.
    static std::vector<QANRunningApplication> list(const std::string& procRoot = "/proc");
};

// A replaceable source of the list, for the classes that ask it; thread-safe.
class QANRunningApplicationsSource {
  public:
    // An empty provider restores QANRunningApplications::list().
    void setProvider(QANRunningApplicationsProvider provider);
    std::vector<QANRunningApplication> list();

  private:
    std::mutex mutex_;
    QANRunningApplicationsProvider provider_;
};
