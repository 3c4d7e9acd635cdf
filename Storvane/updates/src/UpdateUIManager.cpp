#include "StorvaneUpdates/UpdateUIManager.h"

#include "QANMacLog/QANMacLogC.h"

UpdateUIManager& UpdateUIManager::sharedManager() {
    static UpdateUIManager manager;
    return manager;
}

void UpdateUIManager::checkForUpdate(const std::string& source) {
    QANMacLogC_Logf(2, "UpdateUIManager", __FILE__, __func__, __LINE__,
                    "checkForUpdate source:%@ skipWindow:%d enableCancel:%d (the update window is "
                    "not built yet)",
                    source.c_str(), skipShowUpdateWindow() ? 1 : 0, enableCancel() ? 1 : 0);
}

void UpdateUIManager::reportCheckForUpdateButtonClicked(const std::string& source, bool isRetried) {
    QANMacLogC_Logf(2, "UpdateUIManager", __FILE__, __func__, __LINE__,
                    "reportCheckForUpdateButtonClicked source:%@ retried:%d", source.c_str(),
                    isRetried ? 1 : 0);
}

void UpdateUIManager::reset() {
    phase_ = 0;
    skipShowUpdateWindow_ = false;
    enableCancel_ = true;
}
