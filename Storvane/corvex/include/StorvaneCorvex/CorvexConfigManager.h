#pragma once
// The store's update configuration for its three targets (the store, the Android engine of the
// active slot, the Windows engine) and the profiles (versions, build numbers, build type,
// channel) that the updaters, the remote configuration and the resource delivery send with
// their queries. Class-level only.
//
//   Corvex::sharedInstance().setupAppStoreWithConfig(CorvexConfigManager::createQANUpdateConfig());
//   CorvexConfigManager::updateAllEngineProfiles();      // after an engine changed
//   CorvexConfigManager::reloadEngineUpdater(CorvexConfigManager::kApkEngine);
//
// The targets' application ids and keys come from backend.json (docs/formats/backend-json.md):
// the "apps" entries "main" (the store; its remote-configuration id and key), "engine-grey"
// and "engine-stable" (the Android engine's two slots) and "wine-engine", each with
// "loderoAppId" and "loderoAppKey". None is built in; a target whose entry is missing stays
// unconfigured, which is logged once per process. Ids and keys are never logged.
//
// Any thread may call; the configuration and profile maps are new values on every call.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "KestromBase/QANApkEngineSlotManager.h"
#include "QANMacUpdater/QANMacUpdateConfig.h"

class QANMacUpdateManager;

class CorvexConfigManager {
  public:
    // Engine types.
    static constexpr int64_t kApkEngine = 0;
    static constexpr int64_t kExeEngine = 1;

    static constexpr const char* kStoreBundleId = "com.velmora.qanmac";
    static constexpr const char* kApkEngineBundleId = "com.velmora.qanmac.engine";
    static constexpr const char* kExeEngineBundleId = "com.velmora.qanmac.wine.engine";

    // The "apps" entries of backend.json with each target's update id and key.
    static constexpr const char* kStoreAppKeys = "main";
    static constexpr const char* kApkEngineGreyAppKeys = "engine-grey";
    static constexpr const char* kApkEngineStableAppKeys = "engine-stable";
    static constexpr const char* kExeEngineAppKeys = "wine-engine";

    using ProfileSetter = std::function<void(const std::string& value, const std::string& key)>;

    // What the profiles reach; every empty member takes the running program's.
    struct Environment {
        QANMacUpdateManager* updateManager = nullptr;
        ProfileSetter setResourceProperty;     // the resource delivery's custom properties
        ProfileSetter setRemoteConfigProfile;  // the remote configuration's profiles
        std::function<std::string()> sentu36;
        std::function<bool()> corvexInitialized;  // CorvexManager::isInitialied
    };
    static void setEnvironment(Environment environment);
    // Back to the running program's, and missing entries are said again (fixtures reset what
    // they change).
    static void resetEnvironment();

    static QANMacUpdateConfig createQANUpdateConfig();
    // The Android section of `slot`, without a delegate: for fetching the configuration of a
    // slot that is not the active one.
    static QANMacUpdateConfig createQANUpdateConfigForApkEngineSlot(QANApkEngineSlot slot);
    static void configureApkEngineSection(QANMacUpdateConfig& config, QANApkEngineSlot slot);
    static std::map<std::string, std::string> createCommonProfiles();

    // Sets one profile on the Android engine, Windows engine and store updaters (those that
    // exist), the resource delivery and the remote configuration, in that order.
    static void updateAllProfiles(const std::string& value, const std::string& key);
    static void updateApkEngineProfiles();
    static void updateExeEngineProfiles();
    static void updateAllEngineProfiles();
    static void updateEngineProfiles(int64_t engineType);
    static void updateVmsMatchedEngineVersionCode(const std::string& versionCode);
    static void reloadEngineUpdater(int64_t engineType);
    // Only on that engine's updater: "MarketFetchVersionCode" and "MarketFetchBuildNo".
    static void updateMarketFetchVersion(const std::string& versionCode, const std::string& buildNo,
                                         int64_t engineType);
    // Once the bundle is set up: "Channel" everywhere (empty for none); before, only logged.
    static void syncChannelProfile(const std::optional<std::string>& channel);
};
