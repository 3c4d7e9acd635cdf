#pragma once
// The confirmation dialog for uninstalling the whole store, as the application menu opens it.
//
//   QANUnInstallViewController::showWithApps(QANApkPackage::shared().installedApps(), window);
//
// The dialog comes with the updates subsystem; until then it logs what it was asked.

#include <string>
#include <vector>

class QWidget;

class QANUnInstallViewController {
  public:
    // The package names of the installed apps the dialog lists; the window it belongs to.
    static void showWithApps(const std::vector<std::string>& installedPackages,
                             QWidget* parentWindow);
};
