#pragma once
// The settings window as the store's routes reach it, and the runtime delegate through which
// the settings window asks the store about its apps and engines.
//
//   QANSettingsWindowController::controllerForStore().showSettingsWindow();
//   QANSettingsRuntime::setDelegate(adapter);        // once, when the routes are registered
//
// The window comes with the settings subsystem; until then it logs what it was asked.

#include <memory>
#include <string>

// What the settings window asks the store; the settings subsystem adds its questions.
class QANSettingsRuntimeDelegate {
  public:
    virtual ~QANSettingsRuntimeDelegate() = default;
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
