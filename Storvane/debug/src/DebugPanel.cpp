#include "StorvaneDebug/DebugPanel.h"

#include "QANMacLog/QANMacLogC.h"

DebugOverlayUIManager& DebugOverlayUIManager::sharedManager() {
    static DebugOverlayUIManager manager;
    return manager;
}

void DebugOverlayUIManager::showDebugView() {
    QANMacLogC_Logf(2, "DebugOverlayUIManager", __FILE__, __func__, __LINE__,
                    "showDebugView (the debug overlay is not built yet)");
}

DebugWindowController& DebugWindowController::sharedInstance() {
    static DebugWindowController controller;
    return controller;
}

void DebugWindowController::showDebugWindow() {
    QANMacLogC_Logf(2, "DebugWindowController", __FILE__, __func__, __LINE__,
                    "showDebugWindow (the debug window is not built yet)");
}
