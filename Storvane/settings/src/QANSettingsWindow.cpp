#include "StorvaneSettings/QANSettingsWindow.h"

#include <mutex>

#include "QANMacLog/QANMacLogC.h"

#define SETTINGS_LOG(...) \
    QANMacLogC_Logf(2, "QANSettingsWindowController", __FILE__, __func__, __LINE__, __VA_ARGS__)

namespace {

std::mutex& delegateMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<QANSettingsRuntimeDelegate>& installedDelegate() {
    static std::shared_ptr<QANSettingsRuntimeDelegate> delegate;
    return delegate;
}

}  // namespace

void QANSettingsRuntime::setDelegate(std::shared_ptr<QANSettingsRuntimeDelegate> delegate) {
    std::lock_guard lock(delegateMutex());
    installedDelegate() = std::move(delegate);
}

std::shared_ptr<QANSettingsRuntimeDelegate> QANSettingsRuntime::delegate() {
    std::lock_guard lock(delegateMutex());
    return installedDelegate();
}

QANSettingsWindowController& QANSettingsWindowController::controllerForStore() {
    static QANSettingsWindowController controller;
    return controller;
}

void QANSettingsWindowController::showSettingsWindow() {
    SETTINGS_LOG("showSettingsWindow (the settings window is not built yet)");
}

void QANSettingsWindowController::hideSettingsWindow() { SETTINGS_LOG("hideSettingsWindow"); }

void QANSettingsWindowController::scrollToSectionWithMenuTitle(const std::string& title) {
    SETTINGS_LOG("scrollToSectionWithMenuTitle:%@", title.c_str());
}
