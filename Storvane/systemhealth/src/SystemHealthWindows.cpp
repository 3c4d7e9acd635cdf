#include "StorvaneSystemHealth/SystemHealthWindows.h"

#include "KestromReport/QANJXDataReport.h"
#include "QANMacLog/QANMacLogC.h"

#define HEALTH_LOG(tag, ...) QANMacLogC_Logf(2, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)

EnvironmentCheckWindowController& EnvironmentCheckWindowController::sharedController() {
    static EnvironmentCheckWindowController controller;
    return controller;
}

void EnvironmentCheckWindowController::showEnvironmentCheckWindow(
    const std::optional<std::string>& engineProcess) {
    HEALTH_LOG("EnvironmentCheckWindowController",
               "showEnvironmentCheckWindow engineProcess:%@ (the window is not built yet)",
               engineProcess.value_or("").c_str());
}

void EnvironmentCheckWindowController::hideEnvironmentCheckWindow() {
    HEALTH_LOG("EnvironmentCheckWindowController", "hideEnvironmentCheckWindow");
}

bool EnvironmentCheckWindowController::closeWindowIfMatchPkgName(const std::string& pkgName) {
    (void)pkgName;
    return false;
}

void EnvironmentCheckWindowController::activateWindowIfVisible() {
    HEALTH_LOG("EnvironmentCheckWindowController", "activateWindowIfVisible: no window is shown");
}

SystemHealthOptimizerWindowController& SystemHealthOptimizerWindowController::sharedController() {
    static SystemHealthOptimizerWindowController controller;
    return controller;
}

void SystemHealthOptimizerWindowController::showWindowAndActivateWithTab(
    long tab, const std::string& source) {
    HEALTH_LOG("SystemHealthOptimizerWindowController",
               "showWindowAndActivateWithTab:%ld fromSource:%@ (the window is not built yet)", tab,
               source.c_str());
}

QANVitraneReporter& QANVitraneReporter::sharedReporter() {
    static QANVitraneReporter reporter;
    return reporter;
}

void QANVitraneReporter::reportEventCode(const std::string& code, const nlohmann::json& data) {
    QANJXDataReporter().reportEventCode(code, data);
}

void VitraneReporter::reportToggleStatus(bool on, const std::string& toggleName,
                                         const std::string& sourceScene) {
    HEALTH_LOG("VitraneReporter", "reportToggleStatus on=%d toggle=%@ scene=%@ (not reported yet)",
               on ? 1 : 0, toggleName.c_str(), sourceScene.c_str());
}
