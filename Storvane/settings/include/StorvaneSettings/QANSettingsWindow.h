#pragma once
// The settings window as the store's routes reach it, and the runtime delegate through which
// the settings window asks the store about its apps and engines.
//
//   QANSettingsWindowController::controllerForStore().showSettingsWindow();
//   QANSettingsRuntime::setDelegate(adapter);        // once, when the routes are registered
//
// The window comes with the settings subsystem; until then it logs what it was asked.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class QWidget;

// What the settings window asks the store about its apps and engines. Kind 1 means Windows
// apps and the Windows engine, any other kind Android. An application entry is a map of
// "packageName", "displayName", "iconPath", "lastOpenTimestamp" and "installTimestamp".
class QANSettingsRuntimeDelegate {
  public:
    virtual ~QANSettingsRuntimeDelegate() = default;

    virtual std::vector<nlohmann::json> settingsApplicationsForKind(int64_t kind) = 0;
    virtual bool isSettingsApplicationRunning(const std::string& packageName, int64_t kind) = 0;
    virtual bool isSettingsEngineRunning(int64_t kind) = 0;
    virtual bool isSettingsEngineHostingApplication(int64_t kind) = 0;
    // The completion gets whether the engine no longer runs.
    virtual void terminateSettingsEngine(int64_t kind, std::function<void(bool)> completion) = 0;
    // The completion gets whether the app was opened again.
    virtual void restartSettingsApplication(const std::string& packageName, int64_t kind,
                                            std::function<void(bool)> completion) = 0;
    // The app's icon view (the caller owns it); null lets the settings window draw its own.
    virtual QWidget* settingsIconViewForApplication(const nlohmann::json& application) {
        (void)application;
        return nullptr;
    }
};

class QANSettingsRuntime {
  public:
    static void setDelegate(std::shared_ptr<QANSettingsRuntimeDelegate> delegate);
    static std::shared_ptr<QANSettingsRuntimeDelegate> delegate();
};

class QANSettingsWindowController {
  public:
    static QANSettingsWindowController& controllerForStore();
    void showSettingsWindow();
    void hideSettingsWindow();
    void scrollToSectionWithMenuTitle(const std::string& title);
};
