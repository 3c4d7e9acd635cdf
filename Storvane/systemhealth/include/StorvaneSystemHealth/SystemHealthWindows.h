#pragma once
// The environment check window, the optimiser window and the health reporter, as the store's
// routes and IPC actions reach them.
//
//   SystemHealthOptimizerWindowController::sharedController().showWindowAndActivateWithTab(
//       1, "menubar");
//   EnvironmentCheckWindowController::closeWindowIfMatchPkgName("com.example.game");
//
// The windows come with the system health subsystem; until then they log what they were asked
// and no window is ever shown. Any thread may call.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class EnvironmentCheckWindowController {
  public:
    static EnvironmentCheckWindowController& sharedController();

    void showEnvironmentCheckWindow(const std::optional<std::string>& engineProcess);
    void hideEnvironmentCheckWindow();
    // YES when it closed a window shown for that package.
    static bool closeWindowIfMatchPkgName(const std::string& pkgName);
    static void activateWindowIfVisible();
};

class SystemHealthOptimizerWindowController {
  public:
    // Tabs: 0 optimise, 1 junk, 2 big files, 3 uninstall, 4 login items, 5 duplicates,
    // 6 browser privacy, 7 disk analysis.
    static SystemHealthOptimizerWindowController& sharedController();
    void showWindowAndActivateWithTab(long tab, const std::string& source);
};

class QANVitraneReporter {
  public:
    static QANVitraneReporter& sharedReporter();
    void reportEventCode(const std::string& code, const nlohmann::json& data);
};

// The menu-bar tools' toggle events; logged until the health subsystem reports them.
class VitraneReporter {
  public:
    static void reportToggleStatus(bool on, const std::string& toggleName,
                                   const std::string& sourceScene);
};
