#pragma once
// What the settings window asks the store about its apps and engines: the installed Android or
// Windows apps for its sections (with their icons), whether an app or an engine runs, and
// stopping an engine or restarting an app when a setting only takes effect after a restart.
//
//   QANSettingsRuntime::setDelegate(QANStoreSettingsRuntimeAdapter::sharedInstance());
//   adapter->restartSettingsApplication("com.example.game", 0, [](bool done) { ... });
//
// Kind 1 is Windows (apps and engine), any other kind Android. An app runs when a running
// application has its shortcut bundle's identifier "com.velmora.qanmac.app.<package>". A stop
// or restart already under way for the same engine or app is refused (NO) without starting a
// second one. Results of stops and restarts that had work to do come on the main queue; the
// immediate answers come on the caller's thread. Any thread may call.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "StorvaneSettings/QANSettingsWindow.h"

class QWidget;

// Made with std::make_shared: stops and restarts keep the adapter alive until they answer.
class QANStoreSettingsRuntimeAdapter
    : public QANSettingsRuntimeDelegate,
      public std::enable_shared_from_this<QANStoreSettingsRuntimeAdapter> {
  public:
    static constexpr const char* kTag = "QANStoreSettingsRuntimeAdapter";
    static constexpr const char* kShortcutBundlePrefix = "com.velmora.qanmac.app.";
    static constexpr double kEngineStopTimeoutSeconds = 6.0;
    static constexpr double kAppQuitTimeoutSeconds = 3.0;
    static constexpr int kIconSize = 60;
    static constexpr double kIconCornerRadius = 15;

    // Every empty member takes the running program's.
    struct Environment {
        std::function<std::vector<pid_t>(const std::string& bundleId)> runningProcesses;
        // Asks one process to quit and waits up to the time-out, without killing it.
        std::function<bool(pid_t pid, double timeoutSeconds)> quitProcess;
    };

    static std::shared_ptr<QANStoreSettingsRuntimeAdapter> sharedInstance();
    QANStoreSettingsRuntimeAdapter();
    explicit QANStoreSettingsRuntimeAdapter(Environment environment);

    std::vector<nlohmann::json> settingsApplicationsForKind(int64_t kind) override;
    bool isSettingsApplicationRunning(const std::string& packageName, int64_t kind) override;
    bool isSettingsEngineRunning(int64_t kind) override;
    bool isSettingsEngineHostingApplication(int64_t kind) override;
    void terminateSettingsEngine(int64_t kind, std::function<void(bool)> completion) override;
    void restartSettingsApplication(const std::string& packageName, int64_t kind,
                                    std::function<void(bool)> completion) override;
    QWidget* settingsIconViewForApplication(const nlohmann::json& application) override;

    static std::string bundleIDForPackage(const std::string& packageName, int64_t kind);

  private:
    // False when the key is already in flight.
    bool begin(std::set<std::string>& actions, const std::string& key);
    void end(std::set<std::string>& actions, const std::string& key);

    Environment env_;
    std::mutex mutex_;  // guards the two sets
    std::set<std::string> engineActions_;
    std::set<std::string> appActions_;
};
