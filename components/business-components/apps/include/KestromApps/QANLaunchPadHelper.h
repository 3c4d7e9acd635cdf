#pragma once
// The store's own launcher app "LaunchPad.app" (nested beside the store's executable): finding
// and opening it, keeping it (or any app) in the dock's "persistent-apps" list, announcing pin
// requests and changes, and restarting a running launcher whose version no longer matches the
// copy on disk.
//
//   auto& lp = QANLaunchPadHelper::sharedInstance();
//   if (lp.isLaunchPadAvailable() && !lp.isLaunchPadInDock()) lp.pinLaunchPadToDock();
//   lp.reportLaunchPadPin(1, "settings");
//   lp.relaunchLaunchPadIfVersionMismatch();            // at store start
//
// The dock list lives in the defaults domain "com.apple.dock". A dock that has to be told of a
// change is restarted by a configurable command (argument vector); there is none by default,
// and one still running after dockRestartTimeout is killed.
// The helper keeps no state: operations run and block on the caller's thread.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KestromApps/QANWorkspace.h"
#include "qan/defaults/value.h"

class QANMacTessel;

inline constexpr const char* QANLaunchPadPendingLoginItemIntentKey =
    "launchpad.pending_login_item_intent";
inline constexpr const char* QANLaunchPadPinIntentDistNotification =
    "com.velmora.qan.launchpad.pin.intent";
inline constexpr const char* QANLaunchPadPinChangedDistNotification =
    "com.velmora.qan.launchpad.pin.changed";

class QANLaunchPadHelper {
  public:
    static constexpr const char* kBundleIdentifier = "com.velmora.qanmac.launchpad";
    static constexpr const char* kDockDomain = "com.apple.dock";
    static constexpr std::chrono::milliseconds kDockRestartTimeout{10000};

    // What the helper stands on; members left empty take the process's shared services.
    struct Environment {
        std::shared_ptr<QANWorkspace> workspace;
        // Where the nested launcher lies: the folder of the running executable.
        std::optional<std::filesystem::path> executableDirectory;
        std::vector<std::string> dockRestartCommand;
        std::chrono::milliseconds dockRestartTimeout = kDockRestartTimeout;
        QANMacTessel* publicStore = nullptr;
        // Posts a distributed notification with a JSON object text; false when it failed.
        std::function<bool(const std::string& name, const std::string& userInfo)> post;
        // Reports an event through the reporting facade, queued.
        std::function<void(const std::string& code, const nlohmann::json& params)> report;
        std::function<std::chrono::steady_clock::time_point()> now;
        std::function<void(std::chrono::milliseconds)> sleep;
    };

    static QANLaunchPadHelper& sharedInstance();

    explicit QANLaunchPadHelper(Environment environment);

    // An empty vector configures none.
    void setDockRestartCommand(std::vector<std::string> argv);

    std::optional<std::string> launchPadAppURL() const;
    static std::optional<std::string> launchPadAppURLForHostBundleURL(
        const std::optional<std::string>& hostBundle);
    static std::optional<std::string> launchPadAppURLInMacOSDir(const std::string& folder);
    bool isLaunchPadAvailable() const;
    static std::optional<std::string> bundleIdentifierForLaunchPadAtURL(const std::string& url);
    std::vector<QANRunningApplication> runningInstancesForLaunchPadAtURL(const std::string& url);
    bool isLaunchPadRunningAtURL(const std::string& url);
    bool isLaunchPadRunning();
    void openLaunchPad();

    bool isLaunchPadInDock();
    bool pinLaunchPadToDock();
    bool unpinLaunchPadFromDock();
    bool isAppInDockWithBundleId(const std::string& bundleId);
    bool pinAppToDockWithBundleId(const std::string& bundleId, const std::string& path);
    bool unpinAppFromDockWithBundleId(const std::string& bundleId);

    void reportLaunchPadPin(int pinned, const std::optional<std::string>& sourceScene);
    void postLaunchPadPinIntent(bool pinned);
    void postLaunchPadPinChanged(bool pinned);

    // Blocks for up to about 2 seconds while the instances end.
    bool terminateRunningLaunchPadAtURL(const std::string& url);
    static void readDiskVersion(std::string* version, std::string* build, const std::string& url);
    void relaunchLaunchPadIfVersionMismatch();

    // The dock list; none when the domain cannot be read or its value is not a list.
    std::optional<qan::defaults::Array> lp_readPersistentApps();
    bool lp_writePersistentApps(const qan::defaults::Array& apps, const std::string& trackedId);
    void lp_restartDock();
    static std::optional<std::string> lp_bundleIdFromEntry(const qan::defaults::Value& entry);
    static std::optional<std::string> lp_appPathFromEntry(const qan::defaults::Value& entry);
    static bool lp_entryIsSystemLaunchpad(const qan::defaults::Value& entry);
    static std::optional<size_t> lp_indexOfSystemLaunchpadInArray(const qan::defaults::Array& apps);
    // How many entries were removed.
    static size_t lp_removeEntriesForBundleId(const std::string& bundleId,
                                              qan::defaults::Array& apps);
    static qan::defaults::Value lp_dockEntryForAppPath(const std::string& path,
                                                       const std::string& bundleId);

  private:
    QANMacTessel& store();
    void post(const char* name, bool pinned);

    Environment env_;
    mutable std::mutex restartMutex_;  // guards env_.dockRestartCommand
};
