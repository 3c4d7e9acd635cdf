#include "StorvaneUpdates/QANUnInstallViewController.h"

#include "QANMacLog/QANMacLogC.h"

void QANUnInstallViewController::showWithApps(const std::vector<std::string>& installedPackages,
                                              QWidget* parentWindow) {
    QANMacLogC_Logf(2, "QANUnInstallViewController", __FILE__, __func__, __LINE__,
                    "showWithApps: %lu apps, parent=%d (the dialog is not built yet)",
                    static_cast<unsigned long>(installedPackages.size()), parentWindow ? 1 : 0);
}
