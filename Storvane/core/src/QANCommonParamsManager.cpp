#include "StorvaneCore/QANCommonParamsManager.h"

#include <mutex>

#include "KestromEnv/QANHttpParamsManager.h"
#include "StorvanePackages/QANApkStateManager.h"

namespace {

std::mutex& environmentMutex() {
    static std::mutex mutex;
    return mutex;
}

QANCommonParamsManager::Environment& installed() {
    static QANCommonParamsManager::Environment environment;
    return environment;
}

QANCommonParamsManager::Environment environment() {
    QANCommonParamsManager::Environment env;
    {
        std::lock_guard lock(environmentMutex());
        env = installed();
    }
    if (!env.marketChannel)
        env.marketChannel = [] { return QANHttpParamsManager::getMarketChannel(); };
    if (!env.stateManager) env.stateManager = &QANApkStateManager::sharedManager();
    return env;
}

}  // namespace

void QANCommonParamsManager::setEnvironment(Environment env) {
    std::lock_guard lock(environmentMutex());
    installed() = std::move(env);
}

std::string QANCommonParamsManager::supplyId() { return environment().marketChannel(); }

nlohmann::json QANCommonParamsManager::getCommonListSParams() {
    return {{"region", region()}, {"supplyId", supplyId()}, {"architecture", architecture()}};
}

nlohmann::json QANCommonParamsManager::getCommonListIParams() {
    return {{"international", international()},
            {"client_type", clientType()},
            {"oem_type", oemType()},
            {"multi_oaid_switch", multiOaidSwitch()}};
}

std::vector<std::string> QANCommonParamsManager::installedPkgNames() {
    return environment().stateManager->getInstalledPkgNamesForRequest();
}

std::vector<int64_t> QANCommonParamsManager::installedAppIds() {
    return environment().stateManager->getInstalledAppIdsForRequest();
}
