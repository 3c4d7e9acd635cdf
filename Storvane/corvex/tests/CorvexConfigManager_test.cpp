// The update configuration and profiles as the store builds them from backend.json, the
// installed engines and its own bundle, in a private root with real files.

#include "StorvaneCorvex/CorvexConfigManager.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "KestromBase/EngineInfoCenter.h"
#include "KestromBase/ExeEngineInfoCenter.h"
#include "KestromBase/QANApkEngineSlotManager.h"
#include "QANMacUpdater/QANMacUpdateManager.h"
#include "StoreTestEnvironment.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneCore/QANMainBundle.h"
#include "StorvaneCore/QANStoreDefaults.h"
#include "StorvaneCorvex/UpgradeDelegates.h"
#include "qan/dispatch/main_loop.h"
#include "qan/paths/paths.h"

namespace {

namespace fs = std::filesystem;
using storvane::testing::StoreTestEnvironment;
using Profiles = std::map<std::string, std::string>;

constexpr const char* kUpdateKey = "MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWY=";

void writeBackendJson(const nlohmann::json& content) {
    const fs::path file = qan::paths::backendSettings();
    fs::create_directories(file.parent_path());
    std::ofstream(file) << content.dump();
    ::chmod(file.c_str(), 0600);
}

nlohmann::json keys(const std::string& id) {
    return {{"loderoAppId", id}, {"loderoAppKey", id + "-key"}};
}

class CorvexConfigManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        storeBundle_ = env_.writeBundle("Storvane.app", {{"CFBundleShortVersionString", "3.2.0"},
                                                         {"CFBundleVersion", "420"},
                                                         {"AppVersionCode", int64_t{30200}},
                                                         {"BuildType", "beta"}});
        bundle_ = std::make_unique<QANMainBundle>(storeBundle_);
        QANAppConfig::Environment config;
        config.publicStore = env_.publicStore.get();
        config.bundle = bundle_.get();
        config.updateCrashReporterChannel = [](const std::optional<std::string>&) {};
        QANAppConfig::setEnvironment(config);

        CorvexConfigManager::Environment manager;
        manager.updateManager = &updateManager_;
        manager.setResourceProperty = [this](const std::string& v, const std::string& k) {
            resourceProperties_[k] = v;
        };
        manager.setRemoteConfigProfile = [this](const std::string& v, const std::string& k) {
            remoteProfiles_[k] = v;
        };
        manager.sentu36 = [] { return std::string("0f8fad5b-d9cb-469f-a165-70867728950e"); };
        manager.corvexInitialized = [this] { return corvexReady_; };
        CorvexConfigManager::setEnvironment(manager);
        EngineInfoCenter::shareInstance().invalidateEngineConfigCache();
        ExeEngineInfoCenter::sharedInstance().clearExeEngineInfoCache();
    }
    void TearDown() override {
        CorvexConfigManager::resetEnvironment();
        QANAppConfig::setEnvironment({});
        QANAppConfig::resetProcessValues();
        EngineInfoCenter::shareInstance().invalidateEngineConfigCache();
        ExeEngineInfoCenter::sharedInstance().clearExeEngineInfoCache();
        qan::dispatch::mainLoop().runUntilIdle();
    }

    void installApkEngine(QANApkEngineSlot slot,
                          const std::map<std::string, storvane::testing::InfoValue>& info) {
        const fs::path path = QANApkEngineSlotManager::sharedManager().enginePathForSlot(slot);
        env_.writeBundle(path.filename().string(), info, path.parent_path());
        EngineInfoCenter::shareInstance().invalidateEngineConfigCache();
    }
    void installExeEngine(const std::map<std::string, storvane::testing::InfoValue>& info) {
        const fs::path path = ExeEngineInfoCenter::sharedInstance().getExeEnginePath();
        env_.writeBundle(path.filename().string(), info, path.parent_path());
        ExeEngineInfoCenter::sharedInstance().clearExeEngineInfoCache();
    }
    Profiles updaterProfiles(const std::shared_ptr<QANUpdater>& updater) const {
        return updater->updater()->profiles();
    }

    StoreTestEnvironment env_;
    fs::path storeBundle_;
    std::unique_ptr<QANMainBundle> bundle_;
    QANMacUpdateManager updateManager_;
    Profiles resourceProperties_;
    Profiles remoteProfiles_;
    bool corvexReady_ = false;
};

TEST_F(CorvexConfigManagerTest, TakesEachTargetsKeysFromTheSettingsFileAndTheSlot) {
    writeBackendJson({{"updatePublicKey", kUpdateKey},
                      {"apps",
                       {{"main", keys("store")},
                        {"engine-grey", keys("grey")},
                        {"engine-stable", keys("stable")},
                        {"wine-engine", keys("wine")}}}});
    const struct {
        QANApkEngineSlot slot;
        const char* id;
        const char* name;
    } slots[] = {{QANApkEngineSlotStable, "stable", "stable"},
                 {QANApkEngineSlotGrey, "grey", "grey"},
                 {2, "stable", "stable"}};
    for (const auto& s : slots) {
        SCOPED_TRACE(s.slot);
        QANApkEngineSlotManager::sharedManager().setActiveSlot(s.slot);
        env_.logs.reset();
        const QANMacUpdateConfig config = CorvexConfigManager::createQANUpdateConfig();
        EXPECT_EQ(config.engineAppId, s.id);
        EXPECT_EQ(config.engineAppKey, std::string(s.id) + "-key");
        EXPECT_EQ(config.engineBundlePath,
                  QANApkEngineSlotManager::sharedManager().enginePathForSlot(s.slot));
        EXPECT_TRUE(env_.logs.contains(2, std::string("channel:") + s.name + " bundlePath:"));
        // Each configuration is new, with new delegates.
        EXPECT_TRUE(std::dynamic_pointer_cast<EngineUpgradeDelegate>(config.engineDelegate));
    }
    QANApkEngineSlotManager::sharedManager().setActiveSlot(QANApkEngineSlotStable);

    const QANMacUpdateConfig config = CorvexConfigManager::createQANUpdateConfig();
    EXPECT_EQ(config.marketAppId, "store");
    EXPECT_EQ(config.marketAppKey, "store-key");
    EXPECT_EQ(config.marketBundleId, "com.velmora.qanmac");
    EXPECT_EQ(config.marketAppVersion, "3.2.0");
    EXPECT_TRUE(std::dynamic_pointer_cast<MarketUpgradeDelegate>(config.marketDelegate));
    EXPECT_EQ(config.exeEngineAppId, "wine");
    EXPECT_EQ(config.exeEngineBundleId, "com.velmora.qanmac.wine.engine");
    EXPECT_EQ(config.exeEngineBundlePath, ExeEngineInfoCenter::sharedInstance().getExeEnginePath());
    EXPECT_TRUE(std::dynamic_pointer_cast<ExeEngineUpgradeDelegate>(config.exeEngineDelegate));
    EXPECT_EQ(config.sentu36, "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(config.configUpdateMode, 1);
    EXPECT_TRUE(config.automaticallyDownloadsUpdates);
    EXPECT_EQ(config.updatePublicKey, kUpdateKey);
    for (const char* secret : {"store-key", "grey-key", "stable-key", "wine-key"}) {
        EXPECT_EQ(env_.logs.text().find(secret), std::string::npos) << secret;
    }

    // Another slot's configuration, for fetching it: its keys and no delegate.
    const QANMacUpdateConfig grey =
        CorvexConfigManager::createQANUpdateConfigForApkEngineSlot(QANApkEngineSlotGrey);
    EXPECT_EQ(grey.engineAppId, "grey");
    EXPECT_FALSE(grey.engineDelegate);
    EXPECT_TRUE(grey.marketDelegate);
}

TEST_F(CorvexConfigManagerTest, AMissingEntryLeavesItsTargetUnconfiguredAndIsSaidOnce) {
    writeBackendJson({{"apps", {{"main", keys("store")}}}});
    for (int i = 0; i < 2; ++i) {
        const QANMacUpdateConfig config = CorvexConfigManager::createQANUpdateConfig();
        EXPECT_EQ(config.marketAppId, "store");
        EXPECT_FALSE(config.engineAppId);
        EXPECT_FALSE(config.exeEngineAppKey);
        EXPECT_FALSE(config.updatePublicKey);
    }
    size_t said = 0;
    for (const auto& line : env_.logs.lines()) {
        said += line.message.find("apps.wine-engine") != std::string::npos;
    }
    EXPECT_EQ(said, 1u);
    EXPECT_TRUE(env_.logs.contains(3, "apps.engine-stable"));
}

TEST_F(CorvexConfigManagerTest, TheProfilesFollowTheStoreAndTheInstalledEngines) {
    const Profiles storeOnly = CorvexConfigManager::createCommonProfiles();
    EXPECT_EQ(storeOnly, (Profiles{{"BuildType", "beta"},
                                   {"Channel", ""},
                                   {"MarketActualBuildNo", "420"},
                                   {"MarketActualVersionCode", "30200"},
                                   {"MarketFetchBuildNo", "420"},
                                   {"MarketFetchVersionCode", "30200"},
                                   {"PromotionMode", "0"},
                                   {"PromotionPkgName", ""}}));

    installApkEngine(QANApkEngineSlotStable, {{"CFBundleShortVersionString", "5.1"},
                                              {"CFBundleVersion", "88"},
                                              {"EngineVersionCode", int64_t{0}}});
    installExeEngine({{"CFBundleShortVersionString", "2.0"}, {"EngineVersionCode", int64_t{7}}});
    ASSERT_TRUE(QANStoreDefaults::standard().setString("512", "vmsDtaMatchedEngineVersionCode"));
    Profiles withEngines = CorvexConfigManager::createCommonProfiles();
    for (const auto& [key, value] : storeOnly) withEngines.erase(key);
    EXPECT_EQ(withEngines, (Profiles{{"EngineActualBuildNo", "88"},
                                     {"EngineFetchBuildNo", "88"},
                                     {"ExeEngineActualVersionCode", "7"},
                                     {"ExeEngineFetchVersionCode", "7"},
                                     {"vmsDtaMatchedEngineVersionCode", "512"}}));
}

TEST_F(CorvexConfigManagerTest, TheChannelReachesEveryReceiverOnlyOnceTheBundleIsReady) {
    CorvexConfigManager::syncChannelProfile("1001");
    EXPECT_TRUE(env_.logs.contains(2, "syncChannelProfile skipped, Corvex not ready"));
    EXPECT_TRUE(remoteProfiles_.empty());

    corvexReady_ = true;
    CorvexConfigManager::syncChannelProfile("1002");
    for (const auto& updater :
         {updateManager_.getMarketUpdater(), updateManager_.getEngineUpdater(),
          updateManager_.getExeEngineUpdater()}) {
        EXPECT_EQ(updaterProfiles(updater).at("Channel"), "1002");
    }
    EXPECT_EQ(resourceProperties_.at("Channel"), "1002");
    EXPECT_EQ(remoteProfiles_.at("Channel"), "1002");

    CorvexConfigManager::syncChannelProfile(std::nullopt);
    EXPECT_EQ(remoteProfiles_.at("Channel"), "");
}

TEST_F(CorvexConfigManagerTest, TheFetchVersionGoesToOneEngineUpdaterOnly) {
    CorvexConfigManager::updateMarketFetchVersion("30300", "430", 2);
    CorvexConfigManager::updateMarketFetchVersion("30300", "430", CorvexConfigManager::kApkEngine);
    EXPECT_EQ(updaterProfiles(updateManager_.getEngineUpdater()),
              (Profiles{{"MarketFetchBuildNo", "430"}, {"MarketFetchVersionCode", "30300"}}));
    EXPECT_TRUE(updaterProfiles(updateManager_.getExeEngineUpdater()).empty());
    EXPECT_TRUE(updaterProfiles(updateManager_.getMarketUpdater()).empty());
    EXPECT_TRUE(remoteProfiles_.empty());

    CorvexConfigManager::updateMarketFetchVersion("1", "2", CorvexConfigManager::kExeEngine);
    EXPECT_EQ(updaterProfiles(updateManager_.getExeEngineUpdater()).at("MarketFetchBuildNo"), "2");
}

TEST_F(CorvexConfigManagerTest, EngineProfilesAreUpdatedEverywhereAndAnEngineUpdaterIsReplaced) {
    installApkEngine(QANApkEngineSlotStable, {{"CFBundleShortVersionString", "5.2"},
                                              {"CFBundleVersion", "90"},
                                              {"EngineVersionCode", int64_t{52}}});
    CorvexConfigManager::updateEngineProfiles(CorvexConfigManager::kApkEngine);
    CorvexConfigManager::updateVmsMatchedEngineVersionCode("");
    EXPECT_EQ(remoteProfiles_, (Profiles{{"EngineActualBuildNo", "90"},
                                         {"EngineActualVersionCode", "52"},
                                         {"EngineFetchBuildNo", "90"},
                                         {"EngineFetchVersionCode", "52"}}));
    EXPECT_EQ(updaterProfiles(updateManager_.getMarketUpdater()).at("EngineFetchVersionCode"),
              "52");

    const auto before = updateManager_.getEngineUpdater();
    CorvexConfigManager::reloadEngineUpdater(CorvexConfigManager::kApkEngine);
    const auto after = updateManager_.getEngineUpdater();
    EXPECT_NE(before, after);
    EXPECT_EQ(after->updateParams()->appVersion, "5.2");
    ASSERT_TRUE(after->updateParams()->profiles);
    EXPECT_EQ(after->updateParams()->profiles->at("EngineActualVersionCode"), "52");
}

}  // namespace
