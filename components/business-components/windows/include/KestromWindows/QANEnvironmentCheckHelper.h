#pragma once
// Opens the environment check window, one per process.
//
//   QANEnvironmentCheckHelper::showEnvironmentCheckWindow();   // GUI thread only
//
// An open window is only brought to the front; a closed one is replaced by a fresh window
// with fresh data.

#include "KestromSysInfo/SystemInfo.h"

class QANEnvironmentCheckWindowController;

class QANEnvironmentCheckHelper {
  public:
    static void showEnvironmentCheckWindow(const SystemInfo& info = SystemInfo::getInstance());
    // The controller kept for the process, or null before the first opening.
    static QANEnvironmentCheckWindowController* currentController();
    // Drops the kept controller and its window (at program exit, or between tests).
    static void reset();
};
