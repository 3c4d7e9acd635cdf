#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacUpdater/QANMacUpdateManager.h"
#include "QANMacUpdater/QANUpdater.h"
#include "qan/dispatch/main_loop.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/testsupport/test_root.h"
#include "test_bundle_zip.h"
#include "update_test_support.h"

namespace fs = std::filesystem;

namespace {

class CycleWatcher : public QANExternalUpgradeDelegate {
  public:
    void willRelaunchApplication(QANUpdater&) override {
        std::lock_guard lock(mutex_);
        relaunched_ = true;
    }
    void didFinishUpdateCycleForUpdateCheck(QANUpdater&, uint64_t,
                                            const std::optional<QANError>& error) override {
        std::lock_guard lock(mutex_);
        finished_ = true;
        error_ = error;
        changed_.notify_all();
    }
    // The cycle's error, or none; fails the test when no cycle ends within a minute.
    std::optional<QANError> waitForCycle() {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(
            changed_.wait_for(lock, std::chrono::seconds(60), [this] { return finished_; }));
        return error_;
    }
    bool relaunched() {
        std::lock_guard lock(mutex_);
        return relaunched_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
    bool relaunched_ = false;
    std::optional<QANError> error_;
};

TEST(QANUpdaterInstall, EachTargetUpdatesItsOwnBundleAndRelaunchesItsOwnProgram) {
    qan::lifecycle::ProcessIdentity identity;
    identity.bundleIdentifier = "com.velmora.qanmac";
    ASSERT_TRUE(qan::lifecycle::ProcessIdentity::set(identity));
    qan::testsupport::TestRoot root;
    const KeyPair key;
    struct Case {
        uint64_t type;
        std::string bundleId;
        bool relaunch;
    } cases[] = {
        {0, "com.velmora.qanmac", true},
        {1, "com.velmora.qanmac.engine", false},
        {2, "com.velmora.qanmac.wine.engine", true},
    };
    for (const auto& c : cases) {
        const fs::path store = root.path() / std::to_string(c.type) / "Qan.app";
        const fs::path engine = root.path() / std::to_string(c.type) / "Engine.app";
        const fs::path wine = root.path() / std::to_string(c.type) / "Wine.app";
        for (const auto& bundle : {store, engine, wine}) makeInstalledBundle(bundle, c.bundleId);
        const std::string archive =
            newBundleArchive(root.path() / "update.zip", "X.app", c.bundleId, "3.2");
        ASSERT_FALSE(archive.empty());
        const SignedFeed feed(archive, "3.2", key.sign(archive));
        auto watcher = std::make_shared<CycleWatcher>();
        const std::vector<std::string> relaunch = {"/bin/true"};

        QANMacUpdateConfig config;
        config.marketAppId = "market-app", config.marketAppKey = "mk";
        config.marketBundleId = "com.velmora.qanmac", config.marketAppVersion = "3.1";
        config.marketRunningBundlePath = store.string();
        config.engineAppId = "engine-app", config.engineAppKey = "ek";
        config.engineBundleId = "com.velmora.qanmac.engine", config.engineAppVersion = "3.1";
        config.engineBundlePath = engine.string();
        config.exeEngineAppId = "exe-app", config.exeEngineAppKey = "xk";
        config.exeEngineBundleId = "com.velmora.qanmac.wine.engine";
        config.exeEngineAppVersion = "3.1";
        config.exeEngineBundlePath = wine.string();
        config.marketDelegate = config.engineDelegate = config.exeEngineDelegate = watcher;
        config.updatePublicKey = key.publicKey();
        if (c.relaunch) {
            config.marketRelaunchArgv = config.engineRelaunchArgv = config.exeEngineRelaunchArgv =
                relaunch;
        }

        QANMacUpdateManager manager;
        auto updater = manager.getFetchConfigUpdater(config, c.type);
        updater->updater()->setConfigSource(
            {[&feed](const std::string&) { return feed.gray; }, {}});
        updater->checkForFeedUpdatesInBackground();
        const auto error = watcher->waitForCycle();
        EXPECT_FALSE(error) << c.type << ": " << (error ? error->message : "");
        EXPECT_EQ(watcher->relaunched(), c.relaunch) << c.type;
        const fs::path updated = c.type == 0 ? store : c.type == 1 ? engine : wine;
        for (const auto& bundle : {store, engine, wine}) {
            EXPECT_EQ(readFile(bundle / "Contents" / "MacOS" / "run"),
                      bundle == updated ? "#!/bin/sh\necho new\n" : "old")
                << c.type << " " << bundle;
        }
        qan::dispatch::mainLoop().runUntilIdle();
    }
}

}  // namespace
