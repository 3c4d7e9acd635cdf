#include "StoreLog.h"
#include "StorvaneApp/StoreShell.h"
#include "StorvaneSettings/QANSettingsWindow.h"

namespace {
constexpr const char* kTag = "PlaceholderShell";
}

void PlaceholderShell::updateAppearance() {}

void PlaceholderShell::alignStatusBarOnLaunch() {
    STORE_LOG_INFO(kTag, "alignStatusBarOnLaunch: no status item without the window side");
}

void PlaceholderShell::setupMainUI() {
    mainUIBuilt_ = true;
    STORE_LOG_INFO(kTag, "setupMainUI: the main window comes with the window side");
}

void PlaceholderShell::orderWindowFront() { STORE_LOG_INFO(kTag, "orderWindowFront"); }

bool PlaceholderShell::applicationShouldHandleReopen(bool hasVisibleWindows) {
    STORE_LOG_INFO(kTag, "applicationShouldHandleReopen: %d", hasVisibleWindows ? 1 : 0);
    orderWindowFront();
    return false;
}

bool PlaceholderShell::loadNavigationItem(const std::string& pageIdentifier,
                                          const nlohmann::json& extras) {
    STORE_LOG_INFO(kTag, "loadNavigationItem %@ %@ (no main window)", pageIdentifier.c_str(),
                   extras.dump().c_str());
    return false;
}

void PlaceholderShell::handleTopBarWindowRoute(const std::string& module,
                                               const std::string& command,
                                               const nlohmann::json& parameters) {
    STORE_LOG_INFO(kTag, "%@/%@ %@ (no main window)", module.c_str(), command.c_str(),
                   parameters.dump().c_str());
}

std::shared_ptr<QANSettingsRuntimeDelegate> PlaceholderShell::settingsRuntimeAdapter() {
    return nullptr;
}

void PlaceholderShell::refreshDockIconIfVersionSwitched() {}

void PlaceholderShell::sdkBundleDidSetUp() {
    STORE_LOG_INFO(kTag, "sdkBundleDidSetUp: launch flags come with the window side");
}

void PlaceholderShell::handleAppWillCrash() {}

void PlaceholderShell::handleProductNotification(const std::string& userInfo) {
    STORE_LOG_INFO(kTag, "product notification %@", userInfo.c_str());
}

void PlaceholderShell::terminate(const std::string& origin) {
    STORE_LOG_INFO(kTag, "terminate, origin: %@", origin.c_str());
    if (quit_) quit_();
}
