// The store's one call that sets the SDK bundle up, with the bundle's own set-up, the updaters'
// and the feature gate's replaced by the test's.

#include "StorvaneCorvex/CorvexManager.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacUpdater/QANMacUpdateManager.h"
#include "StoreTestEnvironment.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneCorvex/CorvexConfigManager.h"
#include "StorvaneCorvex/DeponaDownloader.h"
#include "qan/dispatch/main_loop.h"
#include "qan/paths/paths.h"

namespace {

using storvane::testing::StoreTestEnvironment;

class CorvexManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QANAppConfig::Environment config;
        config.publicStore = env_.publicStore.get();
        config.updateCrashReporterChannel = [](const std::optional<std::string>&) {};
        QANAppConfig::setEnvironment(config);

        CorvexManager::Environment manager;
        manager.setupBundle = [this](const CorvexConfig& config, CorvexManager::Completion done) {
            given_ = config;
            bundleCallback_ = std::move(done);
        };
        manager.setupUpdaters = [this](const QANMacUpdateConfig& config) {
            updaterConfigs_.push_back(config);
        };
        manager.startFeatureGate = [this] { ++gateStarts_; };
        manager.switchUser = [this](const std::optional<std::string>& id) { users_.push_back(id); };
        manager.switchEnvironment = [this](bool isTest) { environments_.push_back(isTest); };
        CorvexManager::setEnvironment(manager);

        CorvexConfigManager::Environment profiles;
        profiles.updateManager = &updateManager_;
        profiles.setResourceProperty = [](const std::string&, const std::string&) {};
        profiles.setRemoteConfigProfile = [this](const std::string& v, const std::string& k) {
            if (k == "Channel") channels_.push_back(v);
        };
        profiles.sentu36 = [] { return std::string(); };
        CorvexConfigManager::setEnvironment(profiles);
    }
    void TearDown() override {
        CorvexManager::resetProcessValues();
        CorvexConfigManager::resetEnvironment();
        QANAppConfig::setChannelProfileSync({});
        QANAppConfig::setEnvironment({});
        QANAppConfig::resetProcessValues();
        qan::dispatch::mainLoop().runUntilIdle();
    }

    StoreTestEnvironment env_;
    QANMacUpdateManager updateManager_;
    std::optional<CorvexConfig> given_;
    CorvexManager::Completion bundleCallback_;
    std::vector<QANMacUpdateConfig> updaterConfigs_;
    int gateStarts_ = 0;
    std::vector<std::optional<std::string>> users_;
    std::vector<bool> environments_;
    std::vector<std::string> channels_;
};

TEST_F(CorvexManagerTest, FillsTheBundleConfigurationWithoutIdsOrKeys) {
    const CorvexConfig config = CorvexManager::createCorvexConfig();
    EXPECT_EQ(config.identifier, "main");
    EXPECT_TRUE(config.isReleaseApp);
    EXPECT_TRUE(config.isReleaseEnvironment);
    EXPECT_EQ(config.channel, std::string(QANAppConfig::kCompiledChannel) == "-1"
                                  ? std::string()
                                  : std::string(QANAppConfig::kCompiledChannel));
    EXPECT_EQ(config.deponaResourceStoragePath,
              (qan::paths::dataHome() / "com.velmora.qanmac").string());
    EXPECT_EQ(config.updateMode, 3);
    EXPECT_EQ(config.updateIntervalTime, 14400.0);
    EXPECT_EQ(config.downloadImpl, DeponaDownloader::sharedInstance());
    ASSERT_TRUE(config.profiles);
    EXPECT_EQ(config.profiles->count("MarketActualBuildNo"), 1u);
    // Filled from backend.json by the bundle's own set-up.
    EXPECT_FALSE(config.crellAppId || config.crellAppKey || config.dataReportAppKey ||
                 config.loderoAppId || config.loderoAppKey);
}

TEST_F(CorvexManagerTest, AFailedSetUpStillSetsTheUpdatersUpAndTellsTheCaller) {
    std::optional<std::pair<bool, QANError>> told;
    CorvexManager::setupCorvex([&](bool ok, const QANError& error) { told = {ok, error}; });
    ASSERT_TRUE(bundleCallback_);
    EXPECT_FALSE(CorvexManager::isInitialied());
    EXPECT_TRUE(updaterConfigs_.empty());

    const QANError failure{"Corvex", -2, "a field the set-up cannot use"};
    bundleCallback_(false, failure);
    ASSERT_TRUE(told);
    EXPECT_FALSE(told->first);
    EXPECT_EQ(told->second, failure);
    EXPECT_TRUE(CorvexManager::isInitialied());
    ASSERT_EQ(updaterConfigs_.size(), 1u);
    EXPECT_EQ(updaterConfigs_[0].marketBundleId, "com.velmora.qanmac");
    EXPECT_EQ(gateStarts_, 0);
    EXPECT_TRUE(env_.logs.contains(2, "setupCorvex succes 0, error = Corvex -2:"));
}

TEST_F(CorvexManagerTest, ChannelChangesReachTheProfilesOnlyAfterTheBundleCalledBack) {
    QANAppConfig::setChannel("2001");
    CorvexManager::setupCorvex(nullptr);
    QANAppConfig::setChannel("2002");
    EXPECT_TRUE(env_.logs.contains(2, "syncChannelProfile skipped, Corvex not ready"));
    EXPECT_TRUE(channels_.empty());

    bundleCallback_(true, {});
    EXPECT_EQ(gateStarts_, 1);
    QANAppConfig::setChannel("2003");
    EXPECT_EQ(channels_, std::vector<std::string>{"2003"});
    EXPECT_EQ(updateManager_.getMarketUpdater()->updater()->profiles().at("Channel"), "2003");
}

TEST_F(CorvexManagerTest, ForwardsUserAndEnvironmentSwitches) {
    CorvexManager::switchUser("open-id-7");
    CorvexManager::switchUser(std::nullopt);
    CorvexManager::switchEnvironment(1);
    CorvexManager::switchEnvironment(0);
    EXPECT_EQ(users_, (std::vector<std::optional<std::string>>{"open-id-7", std::nullopt}));
    EXPECT_EQ(environments_, (std::vector<bool>{true, false}));
}

}  // namespace
