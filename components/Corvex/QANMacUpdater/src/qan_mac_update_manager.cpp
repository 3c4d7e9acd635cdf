#include "QANMacUpdater/QANMacUpdateManager.h"

#include <utility>

#include "QANMacUpdater/testing/UpdateManagerReset.h"
#include "upgrade/testing/ManagerQueue.h"
#include "updater_log.h"

namespace {

constexpr char kTag[] = "QANMacUpdateManager";

// The fields of one target in the configuration; the store has no bundle path.
struct TargetFields {
    const std::optional<std::string>* appId;
    const std::optional<std::string>* appKey;
    const std::optional<std::string>* bundleId;
    const std::optional<std::string>* bundlePath;
    const std::optional<std::string>* appVersion;
    const std::shared_ptr<QANExternalUpgradeDelegate>* delegate;
    const std::vector<std::string>* relaunchArgv;
};

std::shared_ptr<QANUpdaterParam> paramFor(const QANMacUpdateConfig& c, const TargetFields& t) {
    auto param = std::make_shared<QANUpdaterParam>();
    param->sentu36 = c.sentu36;
    param->appId = *t.appId;
    param->appKey = *t.appKey;
    param->bundleId = *t.bundleId;
    if (t.bundlePath) param->bundlePath = *t.bundlePath;
    param->appVersion = *t.appVersion;
    param->externalDelegate = *t.delegate;
    param->configUpdateInterval = c.configUpdateInterval;
    param->configUpdateMode = c.configUpdateMode;
    param->profiles = c.profiles;
    param->updateCheckInterval = c.updateCheckInterval;
    param->automaticallyDownloadsUpdates = c.automaticallyDownloadsUpdates;
    param->updatePublicKey = c.updatePublicKey;
    param->runningBundlePath = c.marketRunningBundlePath;
    param->relaunchArgv = *t.relaunchArgv;
    return param;
}

std::shared_ptr<QANUpdater> newUpdater(std::shared_ptr<QANUpdaterParam> param) {
    auto updater = QANUpdater::create();
    updater->setUpWithConfig(std::move(param));
    return updater;
}

}  // namespace

QANMacUpdateManager& QANMacUpdateManager::sharedInstance() {
    static QANMacUpdateManager* manager = new QANMacUpdateManager();  // lives with the process
    return *manager;
}

QANMacUpdateManager::QANMacUpdateManager()
    : marketUpdater_(QANUpdater::create()),
      engineUpdater_(QANUpdater::create()),
      exeEngineUpdater_(QANUpdater::create()) {}

std::shared_ptr<QANUpdaterParam> QANMacUpdateManager::createMarketUpdateParams(
    const QANMacUpdateConfig& c) {
    return paramFor(c, {&c.marketAppId, &c.marketAppKey, &c.marketBundleId, nullptr,
                        &c.marketAppVersion, &c.marketDelegate, &c.marketRelaunchArgv});
}

std::shared_ptr<QANUpdaterParam> QANMacUpdateManager::createEngineUpdateParam(
    const QANMacUpdateConfig& c) {
    return paramFor(c, {&c.engineAppId, &c.engineAppKey, &c.engineBundleId, &c.engineBundlePath,
                        &c.engineAppVersion, &c.engineDelegate, &c.engineRelaunchArgv});
}

std::shared_ptr<QANUpdaterParam> QANMacUpdateManager::createExeEngineUpdateParam(
    const QANMacUpdateConfig& c) {
    return paramFor(
        c, {&c.exeEngineAppId, &c.exeEngineAppKey, &c.exeEngineBundleId, &c.exeEngineBundlePath,
            &c.exeEngineAppVersion, &c.exeEngineDelegate, &c.exeEngineRelaunchArgv});
}

void QANMacUpdateManager::setUpWithConfig(const QANMacUpdateConfig& config) {
    getMarketUpdater()->setUpWithConfig(createMarketUpdateParams(config));
    getEngineUpdater()->setUpWithConfig(createEngineUpdateParam(config));
    getExeEngineUpdater()->setUpWithConfig(createExeEngineUpdateParam(config));
}

void QANMacUpdateManager::reloadEngineUpdater(const QANMacUpdateConfig& config) {
    UPDATER_LOG(QANMacLogLevelInfo, kTag, "reloadEngineUpdater");
    auto updater = newUpdater(createEngineUpdateParam(config));
    std::lock_guard lock(mutex_);
    engineUpdater_ = std::move(updater);
}

void QANMacUpdateManager::reloadExeEngineUpdater(const QANMacUpdateConfig& config) {
    UPDATER_LOG(QANMacLogLevelInfo, kTag, "reloadExeEngineUpdater");
    auto updater = newUpdater(createExeEngineUpdateParam(config));
    std::lock_guard lock(mutex_);
    exeEngineUpdater_ = std::move(updater);
}

void QANMacUpdateManager::switchSentu36(const std::optional<std::string>& sentu36) {
    if (!sentu36 || sentu36->empty()) {
        UPDATER_LOG(QANMacLogLevelWarn, kTag, "switchSentu36 传入空值，忽略");
        return;
    }
    UPDATER_LOG(QANMacLogLevelInfo, kTag, "switchSentu36:%@", sentu36->c_str());
    for (const auto& updater : {getMarketUpdater(), getEngineUpdater(), getExeEngineUpdater()}) {
        updater->switchGuid(sentu36);
        updater->switchSentu(sentu36);
    }
}

std::shared_ptr<QANUpdater> QANMacUpdateManager::getMarketUpdater() const {
    std::lock_guard lock(mutex_);
    return marketUpdater_;
}

std::shared_ptr<QANUpdater> QANMacUpdateManager::getEngineUpdater() const {
    std::lock_guard lock(mutex_);
    return engineUpdater_;
}

std::shared_ptr<QANUpdater> QANMacUpdateManager::getExeEngineUpdater() const {
    std::lock_guard lock(mutex_);
    return exeEngineUpdater_;
}

std::shared_ptr<QANUpdater> QANMacUpdateManager::getFetchConfigUpdater(
    const QANMacUpdateConfig& config, uint64_t type) {
    switch (type) {
        case kEngineType:
            return newUpdater(createEngineUpdateParam(config));
        case kExeEngineType:
            return newUpdater(createExeEngineUpdateParam(config));
        default:
            return newUpdater(createMarketUpdateParams(config));
    }
}

void qanmac_updater::testing::resetUpdateManager() {
    QANMacUpdateManager& manager = QANMacUpdateManager::sharedInstance();
    std::shared_ptr<QANUpdater> old[3];
    {
        std::lock_guard lock(manager.mutex_);
        old[0] = std::exchange(manager.marketUpdater_, QANUpdater::create());
        old[1] = std::exchange(manager.engineUpdater_, QANUpdater::create());
        old[2] = std::exchange(manager.exeEngineUpdater_, QANUpdater::create());
    }
    for (auto& updater : old) updater.reset();
    lodero::testing::waitForManagerQueue();
}
