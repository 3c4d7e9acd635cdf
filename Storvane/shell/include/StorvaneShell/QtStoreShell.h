#pragma once
// The store's window side on Qt: how the store presents itself (a regular program with its
// window, taskbar entry and menu bar, or an accessory in the background with no window), the
// main window and how it is brought forward, hidden and closed, the tray item, the quit
// entry, and what the start-up hands the window side (status-bar alignment, launch and crash
// flags, the product's distributed notification, the Dock refresh, the settings adapter).
//
//   AppDelegate delegate(std::make_unique<QtStoreShell>());
//   QtStoreShell::current()->termination().installEntryPoints();
//   ...                                  // the delegate calls setupMainUI(), orderWindowFront()
//
// The main window is never really closed: its close button hides it, or quits the store when
// the close setting says so ("closeStoreButtonAction" 1); full screen is left first. The tray
// item exists only when the desktop has a system tray and the health agent does not show its
// own. The presentation is the one StorePresentation records. Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "StorvaneApp/StorePresentation.h"
#include "StorvaneApp/StoreShell.h"
#include "StorvaneMainWindow/MainViewController.h"
#include "StorvaneMainWindow/MainWindow.h"
#include "StorvaneShell/StoreLaunchFlags.h"
#include "StorvaneShell/StoreTermination.h"
#include "qan/notify/observer_token.h"

class QANAppActiveRepoter;
class QANStoreSettingsRuntimeAdapter;
class QSystemTrayIcon;
class QTimer;
class StoreMenu;

class QtStoreShell : public QObject, public StoreShell, public MainWindowDelegate {
    Q_OBJECT
  public:
    // The shared window state is kept under the store's identifier.
    static constexpr const char* kWindowStatePackage = "com.velmora.qanmac";
    static constexpr const char* kProductNotification =
        "com.velmora.qanmac.distributed.notification";
    static constexpr const char* kHealthStatusKey = "showComputerHealthStatusKey";
    static constexpr const char* kSettingsChangedNotification = "QANSettingsChangedNotification";
    static constexpr const char* kSettingsChangedLocalNotification =
        "QANSettingsChangedLocalNotification";
    static constexpr std::chrono::milliseconds kWebViewPreloadDelay{5000};
    static constexpr std::chrono::milliseconds kActiveReportDelay{100};
    static constexpr std::chrono::milliseconds kSecondActivationDelay{1000};

    // What the shell stands on; every empty member takes the running program's (the
    // application delegate's, for the first four).
    struct Environment {
        // The start-up sequence has reached its main-window step.
        std::function<bool()> hasFinishedLaunching;
        // Builds the main window unless the URLs kept so far ask for a silent start.
        std::function<void()> loadContent;
        // The one-time hard environment check when the window first becomes key.
        std::function<void()> performHardEnvironmentCheck;
        // Asks the engines for their installed apps as the IPC start-up does.
        std::function<void()> fetchInstalledAppsFromEngines;
        // Whether the desktop shows tray items.
        std::function<bool()> trayAvailable;
        std::function<std::unique_ptr<QANAppActiveRepoter>()> makeActiveReporter;
        // Warms up the web views (login page, cached store pages, game-platform login) once
        // the main window has been up for a while.
        std::function<void()> preloadWebViews;
        StoreTermination::Environment termination;
        StoreLaunchFlags::Environment launchFlags;
    };

    QtStoreShell();
    explicit QtStoreShell(Environment environment, QObject* parent = nullptr);
    ~QtStoreShell() override;

    // The shell the program runs with; null before one is made or after it is gone.
    static QtStoreShell* current();

    StoreTermination& termination() { return *termination_; }
    StoreLaunchFlags& launchFlags() { return *launchFlags_; }

    StorePresentation::Policy activationPolicy() const;
    // Records the presentation; a store that is not regular shows no window.
    void setActivationPolicy(StorePresentation::Policy policy);
    // Brings the main window (when there is one) to the front and makes it active.
    void activateIgnoringOtherApps();

    // StoreShell
    void updateAppearance() override;
    void alignStatusBarOnLaunch() override;
    void setupMainUI() override;
    bool hasMainWindow() const override { return !window_.isNull(); }
    void orderWindowFront() override;
    // Answers YES (after bringing the visible window forward itself, as the desktop has no
    // default handling) when the window is visible and the store in front; otherwise brings
    // the store forward with the start type of a warm start and answers NO.
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;
    bool loadNavigationItem(const std::string& pageIdentifier,
                            const nlohmann::json& extras) override;
    bool isLiteMode() const override;
    void handleTopBarWindowRoute(const std::string& module, const std::string& command,
                                 const nlohmann::json& parameters) override;
    std::shared_ptr<QANSettingsRuntimeDelegate> settingsRuntimeAdapter() override;
    void refreshDockIconIfVersionSwitched() override;
    void sdkBundleDidSetUp() override;
    void handleAppWillCrash() override;
    void handleProductNotification(const std::string& userInfo) override;
    void terminate(const std::string& origin) override;

    // The tray item's action.
    void showWindow();
    void hideWindow();
    void handleBackgroundToFront();
    void setupDebugView();
    MainWindow* window() const { return window_; }
    MainViewController* mainViewController() const { return mainViewController_; }

    void applicationDidBecomeActive();
    void applicationWillResignActive();

    void setupStatusItem();
    void handleSettingsChangedForStatusItem(const std::vector<std::string>& changedKeys);
    void removeStatusItem();
    QSystemTrayIcon* statusItem() const { return statusItem_; }
    static bool readShowComputerHealthStatusPreference();

    // Runs `work` on the main thread after `delay`, unless cancelled first (deleting the
    // timer cancels it too).
    QTimer* performAfterDelay(std::chrono::milliseconds delay, std::function<void()> work);
    // Cancels every delayed work the shell has scheduled and not yet run.
    void cancelDelayedPerforms();

    // MainWindowDelegate
    bool windowShouldClose() override;
    void windowWillClose() override;
    void windowDidEnterFullScreen() override;
    void windowDidExitFullScreen() override;
    void windowDidMiniaturize() override;
    void windowDidDeminiaturize() override;
    QSize windowWillResize(QSize proposed) override;
    void windowDidResize() override;
    void windowDidBecomeKey() override;
    void windowDidResignKey() override;

  private:
    void repairMenuBarAfterPolicySwitch();
    void preloadWebViews();
    void startActiveReport();
    void setScreenState(int state);

    Environment env_;
    StoreTermination* termination_;
    StoreLaunchFlags* launchFlags_;
    QPointer<MainWindow> window_;
    QPointer<MainViewController> mainViewController_;
    std::unique_ptr<StoreMenu> menu_;
    QSystemTrayIcon* statusItem_ = nullptr;
    std::optional<bool> lastHandledHealthStatusOn_;
    std::unique_ptr<QANAppActiveRepoter> appActiveReporter_;
    QPointer<QTimer> pendingActiveReport_;
    bool shouldHideAfterFullScreen_ = false;
    bool hasPerformedEnvironmentCheck_ = false;
    bool didSwitchActivationPolicyToRegular_ = false;
    qan::notify::ObserverToken settingsChanged_;
    qan::notify::ObserverToken settingsChangedLocal_;
};
