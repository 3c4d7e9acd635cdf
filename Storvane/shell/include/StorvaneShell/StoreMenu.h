#pragma once
// The main window's menu bar: the application menu (about, settings, update check, uninstall
// everything, quitting the store, the Android engine or the Windows engine), the window menu,
// and the help menu (diagnostic logs; in builds other than release also the debug window and
// the installed apps).
//
//   StoreMenu menu(shell);
//   menu.setupMenu();                    // once the main window exists
//
// Texts name the product with the bundle's name, "Qandor" without one. Quitting from the menu
// quits both engines and then the store without a second prompt (only the prompt during an
// install). Main thread only.

#include <string>

class QMenu;
class QMenuBar;
class QtStoreShell;

class StoreMenu {
  public:
    static constexpr const char* kMenuSource = "systemMenu";
    static constexpr const char* kCheckUpdateSource = "点击右上角检查更新按钮";
    static constexpr const char* kWillTerminateNotification = "ApplicationWillTerminate";

    explicit StoreMenu(QtStoreShell& shell) : shell_(shell) {}

    // Builds the menus on the main window's menu bar; nothing without a main window.
    void setupMenu();
    void setupFirstMenuItem(QMenuBar& bar);
    void setupWindowMenuItem(QMenuBar& bar);
    void setupHelpMenuItem(QMenuBar& bar);
    // The help menu of a release build, or of any other build (debug window, installed apps).
    void setupHelpMenuItem(QMenuBar& bar, bool release);

    void aboutQAN();
    void showSettingWindow();
    void checkUpdate();
    void uninstallAll();
    void quitQAN();
    void quitQANEngine();
    void quitQANWine();
    // Quits the store only (no item uses it).
    void quitMarket();
    void bringAllWindowsToFront();
    void showDebugWindow();
    void openApp(const std::string& pkgName);
    void zipDiagnosticLog();
    void uploadDiagnosticLog();
    // Asks the product's other programs to write out their buffered logs.
    static void flushLog();

  private:
    void terminateNow(const std::string& origin);

    QtStoreShell& shell_;
};
