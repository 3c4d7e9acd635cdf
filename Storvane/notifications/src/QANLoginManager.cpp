#include "StorvaneNotifications/QANLoginManager.h"

QANLoginManager& QANLoginManager::sharedManager() {
    static QANLoginManager manager;
    return manager;
}

void QANLoginManager::setLoginInfoFromH5(const nlohmann::json&) {}
