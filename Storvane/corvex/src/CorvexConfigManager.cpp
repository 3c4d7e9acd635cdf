#include "StorvaneCorvex/CorvexConfigManager.h"

#include <mutex>
#include <set>

#include "BackendSettings/BackendSettings.h"
#include "KestromBase/EngineInfoCenter.h"
#include "KestromBase/ExeEngineInfoCenter.h"
#include "QANMacDepona/QANMacDepona.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacSentu/QANMacSentu.h"
#include "QANMacUpdater/QANMacUpdateManager.h"
#include "StoreLog.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneCore/QANMainBundle.h"
#include "StorvaneCore/QANStoreDefaults.h"
#include "StorvaneCorvex/CorvexManager.h"
#include "StorvaneCorvex/UpgradeDelegates.h"

namespace {

constexpr const char* kTag = "CorvexConfigManager";
constexpr const char* kVmsMatchedKey = "vmsDtaMatchedEngineVersionCode";

std::mutex& environmentMutex() {
    static std::mutex mutex;
    return mutex;
}

CorvexConfigManager::Environment& installedEnvironment() {
    static CorvexConfigManager::Environment environment;
    return environment;
}

// The "apps" entries already said to be missing.
std::set<std::string>& missingEntriesSaid() {
    static std::set<std::string> said;
    return said;
}

// The installed environment with the running program's in every empty member.
CorvexConfigManager::Environment environment() {
    CorvexConfigManager::Environment env;
    {
        std::lock_guard lock(environmentMutex());
        env = installedEnvironment();
    }
    if (!env.updateManager) env.updateManager = &QANMacUpdateManager::sharedInstance();
    if (!env.setResourceProperty) {
        env.setResourceProperty = [](const std::string& value, const std::string& key) {
            QANMacDepona::sharedInstance().setCustomPropertyValue(value, key);
        };
    }
    if (!env.setRemoteConfigProfile) {
        env.setRemoteConfigProfile = [](const std::string& value, const std::string& key) {
            QANMacLoderoConfig::sharedInstance().setProfileValue(value, key);
        };
    }
    if (!env.sentu36) env.sentu36 = [] { return QANMacSentu::sharedInstance().getSentu36(); };
    if (!env.corvexInitialized) env.corvexInitialized = CorvexManager::isInitialied;
    return env;
}

struct UpdateKeys {
    std::optional<std::string> appId;
    std::optional<std::string> appKey;
};

// A target's id and key from backend.json; a missing entry is said once per process.
UpdateKeys updateKeys(const std::optional<corvex::backend::BackendSettings>& backend,
                      const char* entry) {
    const corvex::backend::BackendAppKeys* keys = backend ? backend->appKeys(entry) : nullptr;
    if (keys && !keys->loderoAppId.empty() && !keys->loderoAppKey.empty()) {
        return {keys->loderoAppId, keys->loderoAppKey};
    }
    bool first = false;
    {
        std::lock_guard lock(environmentMutex());
        first = missingEntriesSaid().insert(entry).second;
    }
    if (first) {
        STORE_LOG_WARN(kTag,
                       "backend.json 未给出 apps.%@ 的 loderoAppId/loderoAppKey，该更新目标不配置",
                       entry);
    }
    return {};
}

const char* appKeysForSlot(QANApkEngineSlot slot) {
    return slot == QANApkEngineSlotGrey ? CorvexConfigManager::kApkEngineGreyAppKeys
                                        : CorvexConfigManager::kApkEngineStableAppKeys;
}

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

void configureApkEngine(QANMacUpdateConfig& config, QANApkEngineSlot slot,
                        const std::optional<corvex::backend::BackendSettings>& backend) {
    const UpdateKeys keys = updateKeys(backend, appKeysForSlot(slot));
    auto& engine = EngineInfoCenter::shareInstance();
    config.engineAppId = keys.appId;
    config.engineAppKey = keys.appKey;
    config.engineBundleId = CorvexConfigManager::kApkEngineBundleId;
    config.engineBundlePath = engine.getEnginePathForSlot(slot);
    config.engineAppVersion = engine.getEngineAppVersionName();
    config.engineDelegate = EngineUpgradeDelegate::create();
    const std::string name = QANApkEngineSlotManager::slotNameForSlot(slot);
    STORE_LOG_INFO(kTag, "APK引擎更新通道已配置。slot:%ld channel:%@ bundlePath:%@ version:%@",
                   static_cast<long>(slot), name.c_str(), config.engineBundlePath->c_str(),
                   config.engineAppVersion ? config.engineAppVersion->c_str() : "(null)");
}

}  // namespace

void CorvexConfigManager::setEnvironment(Environment environment) {
    std::lock_guard lock(environmentMutex());
    installedEnvironment() = std::move(environment);
}

void CorvexConfigManager::resetEnvironment() {
    std::lock_guard lock(environmentMutex());
    installedEnvironment() = {};
    missingEntriesSaid().clear();
}

QANMacUpdateConfig CorvexConfigManager::createQANUpdateConfig() {
    const auto backend = corvex::backend::loadBackendSettings();
    QANMacUpdateConfig config;

    const UpdateKeys store = updateKeys(backend, kStoreAppKeys);
    config.marketAppId = store.appId;
    config.marketAppKey = store.appKey;
    config.marketBundleId = kStoreBundleId;
    config.marketAppVersion = QANAppConfig::appVersion();
    config.marketDelegate = MarketUpgradeDelegate::create();
    const std::filesystem::path running = QANMainBundle::main().bundlePath();
    if (!running.empty()) config.marketRunningBundlePath = running.string();

    configureApkEngine(config, QANApkEngineSlotManager::sharedManager().activeSlot(), backend);

    const UpdateKeys exe = updateKeys(backend, kExeEngineAppKeys);
    auto& exeEngine = ExeEngineInfoCenter::sharedInstance();
    config.exeEngineAppId = exe.appId;
    config.exeEngineAppKey = exe.appKey;
    config.exeEngineBundleId = kExeEngineBundleId;
    config.exeEngineBundlePath = exeEngine.getExeEnginePath();
    config.exeEngineAppVersion = exeEngine.getExeEngineVersionName();
    config.exeEngineDelegate = ExeEngineUpgradeDelegate::create();

    config.sentu36 = environment().sentu36();
    config.configUpdateMode = 1;
    config.automaticallyDownloadsUpdates = true;
    config.profiles = createCommonProfiles();
    // Every updater made from this configuration checks its updates with the key of the file,
    // also those replaced later without the bundle's set-up.
    if (backend && !backend->updatePublicKey.empty()) {
        config.updatePublicKey = backend->updatePublicKey;
    }
    return config;
}

QANMacUpdateConfig CorvexConfigManager::createQANUpdateConfigForApkEngineSlot(
    QANApkEngineSlot slot) {
    QANMacUpdateConfig config = createQANUpdateConfig();
    configureApkEngine(config, slot, corvex::backend::loadBackendSettings());
    config.engineDelegate = nullptr;
    return config;
}

void CorvexConfigManager::configureApkEngineSection(QANMacUpdateConfig& config,
                                                    QANApkEngineSlot slot) {
    configureApkEngine(config, slot, corvex::backend::loadBackendSettings());
}

std::map<std::string, std::string> CorvexConfigManager::createCommonProfiles() {
    std::map<std::string, std::string> profiles;
    const std::string buildNo = QANAppConfig::bundleVersion().value_or("");
    const std::string versionCode = std::to_string(QANAppConfig::appVersionCode());
    profiles["MarketActualBuildNo"] = buildNo;
    profiles["MarketActualVersionCode"] = versionCode;
    profiles["MarketFetchBuildNo"] = buildNo;
    profiles["MarketFetchVersionCode"] = versionCode;
    profiles["BuildType"] = QANAppConfig::buildType();
    profiles["Channel"] = QANAppConfig::channel().value_or("");
    profiles["PromotionMode"] = "0";
    profiles["PromotionPkgName"] = "";

    auto& engine = EngineInfoCenter::shareInstance();
    if (engine.isEngineExist()) {
        if (auto build = nonEmpty(engine.getEngineBuildNoStr())) {
            profiles["EngineActualBuildNo"] = *build;
            profiles["EngineFetchBuildNo"] = *build;
        }
        if (auto code = engine.getEngineVersionCode(); code && *code > 0) {
            profiles["EngineActualVersionCode"] = std::to_string(*code);
            profiles["EngineFetchVersionCode"] = std::to_string(*code);
        }
        if (auto matched = nonEmpty(QANStoreDefaults::standard().stringForKey(kVmsMatchedKey))) {
            profiles[kVmsMatchedKey] = *matched;
        }
    }
    auto& exe = ExeEngineInfoCenter::sharedInstance();
    if (exe.isExeEngineExist()) {
        if (auto build = nonEmpty(exe.getExeEngineBuildNoStr())) {
            profiles["ExeEngineActualBuildNo"] = *build;
            profiles["ExeEngineFetchBuildNo"] = *build;
        }
        if (auto code = exe.getExeEngineVersionCode(); code && *code > 0) {
            profiles["ExeEngineActualVersionCode"] = std::to_string(*code);
            profiles["ExeEngineFetchVersionCode"] = std::to_string(*code);
        }
    }
    return profiles;
}

void CorvexConfigManager::updateAllProfiles(const std::string& value, const std::string& key) {
    const Environment env = environment();
    for (const auto& updater :
         {env.updateManager->getEngineUpdater(), env.updateManager->getExeEngineUpdater(),
          env.updateManager->getMarketUpdater()}) {
        if (updater) updater->setProfileValue(value, key);
    }
    env.setResourceProperty(value, key);
    env.setRemoteConfigProfile(value, key);
}

void CorvexConfigManager::updateApkEngineProfiles() {
    auto& engine = EngineInfoCenter::shareInstance();
    if (auto build = nonEmpty(engine.getEngineBuildNoStr())) {
        updateAllProfiles(*build, "EngineActualBuildNo");
        updateAllProfiles(*build, "EngineFetchBuildNo");
    }
    if (auto code = engine.getEngineVersionCode(); code && *code > 0) {
        updateAllProfiles(std::to_string(*code), "EngineActualVersionCode");
        updateAllProfiles(std::to_string(*code), "EngineFetchVersionCode");
    }
}

void CorvexConfigManager::updateExeEngineProfiles() {
    auto& exe = ExeEngineInfoCenter::sharedInstance();
    if (auto build = nonEmpty(exe.getExeEngineBuildNoStr())) {
        updateAllProfiles(*build, "ExeEngineActualBuildNo");
        updateAllProfiles(*build, "ExeEngineFetchBuildNo");
    }
    if (auto code = exe.getExeEngineVersionCode(); code && *code > 0) {
        updateAllProfiles(std::to_string(*code), "ExeEngineActualVersionCode");
        updateAllProfiles(std::to_string(*code), "ExeEngineFetchVersionCode");
    }
}

void CorvexConfigManager::updateAllEngineProfiles() {
    updateApkEngineProfiles();
    updateExeEngineProfiles();
}

void CorvexConfigManager::updateEngineProfiles(int64_t engineType) {
    if (engineType == kApkEngine) {
        updateApkEngineProfiles();
    } else if (engineType == kExeEngine) {
        updateExeEngineProfiles();
    }
}

void CorvexConfigManager::updateVmsMatchedEngineVersionCode(const std::string& versionCode) {
    if (!versionCode.empty()) updateAllProfiles(versionCode, kVmsMatchedKey);
}

void CorvexConfigManager::reloadEngineUpdater(int64_t engineType) {
    if (engineType != kApkEngine && engineType != kExeEngine) return;
    const QANMacUpdateConfig config = createQANUpdateConfig();
    QANMacUpdateManager& manager = *environment().updateManager;
    if (engineType == kApkEngine) {
        manager.reloadEngineUpdater(config);
    } else {
        manager.reloadExeEngineUpdater(config);
    }
}

void CorvexConfigManager::updateMarketFetchVersion(const std::string& versionCode,
                                                   const std::string& buildNo, int64_t engineType) {
    QANMacUpdateManager& manager = *environment().updateManager;
    std::shared_ptr<QANUpdater> updater;
    if (engineType == kApkEngine) {
        updater = manager.getEngineUpdater();
    } else if (engineType == kExeEngine) {
        updater = manager.getExeEngineUpdater();
    }
    if (!updater) return;
    updater->setProfileValue(versionCode, "MarketFetchVersionCode");
    updater->setProfileValue(buildNo, "MarketFetchBuildNo");
}

void CorvexConfigManager::syncChannelProfile(const std::optional<std::string>& channel) {
    if (!environment().corvexInitialized()) {
        STORE_LOG_INFO(kTag, "syncChannelProfile skipped, Corvex not ready");
        return;
    }
    updateAllProfiles(channel.value_or(""), "Channel");
}
