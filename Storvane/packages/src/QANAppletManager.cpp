#include "StorvanePackages/QANAppletManager.h"

#include "QANMacLog/QANMacLogC.h"

QANAppletManager& QANAppletManager::sharedManager() {
    static QANAppletManager manager;
    return manager;
}

QANAppletManager::QANAppletManager() {
    QANMacLogC_Logf(2, "QANAppletManager", __FILE__, __func__, __LINE__,
                    "applet launcher created; launching applets is not built yet");
}
