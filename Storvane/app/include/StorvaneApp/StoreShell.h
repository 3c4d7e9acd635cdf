#pragma once
// The store's window side as its start-up, URL handling and routes use it: the main window,
// the presentation of the process, the status item, the termination entry and the windows
// that the routes open. The program hands the delegate one shell; until the window side
// exists, PlaceholderShell stands in and only logs.
//
//   class QtShell : public StoreShell { ... };          // the window side's implementation
//   AppDelegate delegate(std::make_unique<QtShell>(...));
//
// Every call comes on the main thread.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

class QANSettingsRuntimeDelegate;

class StoreShell {
  public:
    virtual ~StoreShell() = default;

    // Dark appearance on the application.
    virtual void updateAppearance() = 0;
    // The status-bar launch alignment, which sets the status item up now or later.
    virtual void alignStatusBarOnLaunch() = 0;
    // Builds and shows the main window.
    virtual void setupMainUI() = 0;
    virtual bool hasMainWindow() const = 0;
    // Brings the store and its main window to the front (building it when needed).
    virtual void orderWindowFront() = 0;
    // The desktop asked to reopen the store (a second start without URLs); the answer tells
    // whether the default handling should follow.
    virtual bool applicationShouldHandleReopen(bool hasVisibleWindows) = 0;
    // Shows a page in the main window's content: false when the page cannot be built from
    // `extras` (the navigation item of the page identifier).
    virtual bool loadNavigationItem(const std::string& pageIdentifier,
                                    const nlohmann::json& extras) = 0;
    // Whether the main window runs in lite mode.
    virtual bool isLiteMode() const = 0;
    // The windows of the main window's top bar, by route: "messageBox" and "feedBack" with
    // "show" or "hide"; `parameters` are the route's raw parameters.
    virtual void handleTopBarWindowRoute(const std::string& module, const std::string& command,
                                         const nlohmann::json& parameters) = 0;
    // What the settings window asks the store about apps and engines.
    virtual std::shared_ptr<QANSettingsRuntimeDelegate> settingsRuntimeAdapter() = 0;
    // The Dock-icon refresh after a version switch, at launch.
    virtual void refreshDockIconIfVersionSwitched() = 0;
    // The SDK bundle has called back: the status-bar alignment's watch for the health agent's
    // relaunch, then the launch flag.
    virtual void sdkBundleDidSetUp() = 0;
    virtual void handleAppWillCrash() = 0;
    // The product's distributed notification ("com.velmora.qanmac.distributed.notification"),
    // its user information as JSON text.
    virtual void handleProductNotification(const std::string& userInfo) = 0;
    // The one termination entry; `origin` names the caller for the log.
    virtual void terminate(const std::string& origin) = 0;
};

// Stands in until the window side exists: logs each call, keeps no window, and runs `quit`
// (which ends the program's main loop) on termination.
class PlaceholderShell : public StoreShell {
  public:
    explicit PlaceholderShell(std::function<void()> quit = {}) : quit_(std::move(quit)) {}

    void updateAppearance() override;
    void alignStatusBarOnLaunch() override;
    void setupMainUI() override;
    bool hasMainWindow() const override { return mainUIBuilt_; }
    void orderWindowFront() override;
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;
    bool loadNavigationItem(const std::string& pageIdentifier,
                            const nlohmann::json& extras) override;
    bool isLiteMode() const override { return false; }
    void handleTopBarWindowRoute(const std::string& module, const std::string& command,
                                 const nlohmann::json& parameters) override;
    std::shared_ptr<QANSettingsRuntimeDelegate> settingsRuntimeAdapter() override;
    void refreshDockIconIfVersionSwitched() override;
    void sdkBundleDidSetUp() override;
    void handleAppWillCrash() override;
    void handleProductNotification(const std::string& userInfo) override;
    void terminate(const std::string& origin) override;

  private:
    std::function<void()> quit_;
    bool mainUIBuilt_ = false;
};
