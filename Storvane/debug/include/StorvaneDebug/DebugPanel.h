#pragma once
// The developer debug panel as the store's windows and menu reach it: the overlay of versions
// and update flags on the main window, and the debug window.
//
//   DebugOverlayUIManager::sharedManager().setWindow(mainWindow);
//   DebugOverlayUIManager::sharedManager().showDebugView();
//
// The panel comes with its own subsystem; until then it logs and keeps the window it was given.

#include <atomic>

class QWidget;

class DebugOverlayUIManager {
  public:
    static DebugOverlayUIManager& sharedManager();
    void setWindow(QWidget* window) { window_ = window; }
    QWidget* window() const { return window_; }
    void showDebugView();

  private:
    std::atomic<QWidget*> window_{nullptr};
};

class DebugWindowController {
  public:
    static DebugWindowController& sharedInstance();
    void showDebugWindow();
};
