#pragma once
// The store's application delegate: it brings the store up in a fixed order, takes the URLs
// the store is opened with, and runs the start-up task chain.
//
//   AppDelegate delegate(std::make_unique<PlaceholderShell>(quit));
//   delegate.applicationWillFinishLaunching();
//   delegate.applicationDidFinishLaunching();
//   delegate.openURLs({"qan://main/show"}, /*fromSelf=*/false);   // later, main thread
//
// URLs that arrive before launching has finished wait and are handled once, in arrival order,
// at the end of the start-up sequence. Each batch first records how this launch or activation
// came about (start type and call subtype), then goes to the store's routes, the file routes
// and the pseudo-protocol. Everything here runs on the main thread except the background
// service's installation and the IPC connection, which run on a thread of their own.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "StorvaneApp/StoreShell.h"
#include "qan/error/qan_error.h"
#include "qan/notify/observer_token.h"

// How a batch of opened URLs sets the start type; none leaves it as it is.
struct StartTypeDecision {
    std::optional<int64_t> startType;
    std::optional<int64_t> callSubtype;
};

class ResRefreshListener;

class AppDelegate {
  public:
    using SdkCompletion = std::function<void(bool success, const QANError& error)>;

    // What the sequence stands on; every empty member takes the running program's.
    struct Environment {
        // Sets the SDK bundle up; the completion comes on the main queue.
        std::function<void(SdkCompletion completion)> setupSdkBundle;
        // Installs and starts the background service and connects to the IPC as "appstore";
        // the running program's form runs startService().
        std::function<void()> startService;
        // Whether the process was started in the background.
        std::function<bool()> runBackground;
        // Shows the common dialog; the completion gets whether the first button was chosen.
        std::function<void(const std::string& title, const std::string& message,
                           const std::string& confirm, const std::string& cancel,
                           std::function<void(bool confirmed)> completion)>
            showDialog;
        // "scheme://host" of the store's web pages (the routes' origin rule).
        std::function<std::vector<std::string>()> storePageHosts;
    };

    explicit AppDelegate(std::unique_ptr<StoreShell> shell, Environment environment = {});
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The delegate of the running program, or null.
    static AppDelegate* current();

    StoreShell& shell() { return *shell_; }

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    bool isApplicationDidFinishLaunching() const { return didFinishLaunching_.load(); }

    // A batch of URLs to open; `fromSelf` when this very process sent it.
    void openURLs(const std::vector<std::string>& urls, bool fromSelf);
    // A plain second start: the desktop's reopen.
    void reopen();

    // Builds the main window unless the start is a background or silent one.
    void loadContent();
    // Run once by the window side when the main window first becomes key.
    void performHardEnvironmentCheck();
    void checkIfAppNeedsUpdate();

    static StartTypeDecision decideStartType(const std::vector<std::string>& urls, bool fromSelf);
    void applyStartTypeForOpenURLs(const std::vector<std::string>& urls, bool fromSelf);
    void processPendingURLs();
    // Returns how many URLs were handled (routes, files, pseudo-protocol batch).
    std::size_t processURLs(const std::vector<std::string>& urls, bool fromSelf);
    std::vector<std::string> pendingURLs() const;

    // Background service installation, IPC connection and handler registration (blocking;
    // the sequence runs it on a thread of its own).
    static void startService();
    // The start-up task chain: prerequisites, update check, Android and Windows engine starts
    // in that order, and the per-app configuration fetch beside them.
    static void startAsyncTask();

    // The login state other programs read from the public store.
    static void syncOpenIdToSharedMemory();
    static void clearOpenIdInSharedMemory();

  private:
    void doApplicationDidFinishLaunching();
    void checkAndSetIsBackgroundMode();
    void registerCallbacks();
    void loadAllApkState();
    void correctJsonCmdEnvTypeIfNeeded();
    void setupImageCacheLimits();

    std::unique_ptr<StoreShell> shell_;
    Environment env_;
    std::atomic<bool> didFinishLaunching_{false};
    struct OpenedURL {
        std::string url;
        bool fromSelf = false;
    };
    std::size_t processOpenedURLs(const std::vector<OpenedURL>& urls);

    std::vector<OpenedURL> pendingURLs_;
    bool pendingURLsFromSelf_ = false;
    std::vector<qan::notify::ObserverToken> observers_;
    std::shared_ptr<ResRefreshListener> refreshListener_;
};
