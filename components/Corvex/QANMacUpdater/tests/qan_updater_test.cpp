#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/testing/LoggersReset.h"
#include "QANMacUpdater/QANLUpgradeLogCallback.h"
#include "QANMacUpdater/QANMacUpdateManager.h"
#include "QANMacUpdater/QANUpdater.h"
#include "qan/defaults/defaults.h"
#include "qan/dispatch/main_loop.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/testsupport/test_root.h"
#include "upgrade/testing/ManagerQueue.h"

namespace {

struct Line {
    QANMacLogLevel level;
    std::string tag;
    std::string message;
};

class UpdaterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qan::lifecycle::ProcessIdentity identity;
        identity.bundleIdentifier = "com.velmora.qanmac";
        ASSERT_TRUE(qan::lifecycle::ProcessIdentity::set(identity));
        QANMacLog::setupIsRelease(true, "main", "");
        QANMacLog::registerBypassHandler([this](QANMacLogLevel level, const std::string& tag,
                                                const std::string&, const std::string&, int32_t,
                                                const std::string& message) {
            std::lock_guard lock(mutex_);
            lines_.push_back({level, tag, message});
        });
    }
    void TearDown() override {
        // A start still queued may hold the last reference to an updater: let it finish here,
        // with what it posts to the main queue, rather than while the program exits.
        lodero::testing::waitForManagerQueue();
        qan::dispatch::mainLoop().runUntilIdle();
        lodero::testing::waitForManagerQueue();
        qanmaclog::testing::resetLoggers();
    }

    std::vector<Line> linesContaining(const std::string& text) {
        std::lock_guard lock(mutex_);
        std::vector<Line> found;
        for (const auto& line : lines_) {
            if (line.message.find(text) != std::string::npos) found.push_back(line);
        }
        return found;
    }

    static void waitUntilStarted(const std::shared_ptr<QANUpdater>& updater) {
        for (int i = 0; i < 5000 && !updater->isStartFinished(); ++i) {
            qan::dispatch::mainLoop().runUntilIdle();
            if (!updater->isStartFinished())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(updater->isStartFinished());
    }

    static std::shared_ptr<QANUpdaterParam> validParam(const std::string& appId = "market-app") {
        auto param = std::make_shared<QANUpdaterParam>();
        param->appId = appId;
        param->appKey = "key";
        param->bundleId = "com.velmora.qanmac";
        param->sentu36 = "sentu-1";
        return param;
    }

    static QANMacUpdateConfig fullConfig() {
        QANMacUpdateConfig c;
        c.marketAppId = "market-app", c.marketAppKey = "mk",
        c.marketBundleId = "com.velmora.qanmac";
        c.engineAppId = "engine-app", c.engineAppKey = "ek";
        c.engineBundleId = "com.velmora.qanmac.engine", c.engineBundlePath = "/opt/engine.app";
        c.exeEngineAppId = "exe-app", c.exeEngineAppKey = "xk";
        c.exeEngineBundleId = "com.velmora.qanmac.wine.engine";
        c.exeEngineBundlePath = "/opt/wine.app";
        c.sentu36 = "sentu-1";
        c.updatePublicKey = "ed25519-key";
        return c;
    }

    qan::testsupport::TestRoot root_;
    std::mutex mutex_;
    std::vector<Line> lines_;
};

using Pulls = std::vector<std::pair<bool, QANError>>;  // (model present, error) per completion

QANUpdater::ConfigCompletion record(Pulls& pulls) {
    return [&pulls](const std::optional<QANUpgradeModel>& model, const QANError& error) {
        pulls.emplace_back(model.has_value(), error);
    };
}

TEST_F(UpdaterTest, ConfigurationPullBeforeSetUpMeetsTheStoppedSDKAtOnce) {
    auto updater = QANUpdater::create();
    Pulls pulls;
    updater->updateConfigWithCompletion(record(pulls));
    ASSERT_EQ(pulls.size(), 1u);
    EXPECT_FALSE(pulls[0].first);
    EXPECT_EQ(pulls[0].second,
              (QANError{"com.lodero.macupgrade", 5001, "SDK 未启动，无法查询远程配置"}));
}

TEST_F(UpdaterTest, RequestsWaitForTheStartAndRunInOrderOnce) {
    auto updater = QANUpdater::create();
    updater->setUpWithConfig(validParam());
    // Without a configuration source a pull ends at once, on the caller's thread.
    updater->updater()->setConfigSource({});
    EXPECT_TRUE(updater->hasSetUp());
    EXPECT_FALSE(updater->isStartFinished());

    Pulls pulls;
    std::vector<int> order;
    updater->updateConfigWithCompletion([&](auto, const QANError&) { order.push_back(1); });
    updater->updateConfigWithCompletion([&](auto, const QANError&) { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(linesContaining("SDK启动未完成，配置拉取请求先排队。pending:2").size(), 1u);

    // The SDK reports the end of its start on the main thread.
    waitUntilStarted(updater);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    const auto released = linesContaining("SDK启动完成，放行排队中的请求。");
    ASSERT_EQ(released.size(), 1u);
    EXPECT_NE(released[0].message.find("count:2"), std::string::npos);

    // After the start a request runs at once, on the caller's thread.
    updater->updateConfigWithCompletion(record(pulls));
    ASSERT_EQ(pulls.size(), 1u);
    EXPECT_EQ(pulls[0].second.code, 5005) << "no remote-configuration service is attached";

    // A second set-up goes back to starting; the SDK refuses the second start, which releases
    // the queue at once.
    updater->setUpWithConfig(validParam());
    EXPECT_TRUE(updater->isStartFinished());
    EXPECT_FALSE(linesContaining("SDK 已经启动").empty());
}

TEST_F(UpdaterTest, ARefusedStartReleasesTheQueueAndRequestsMeetTheStoppedSDK) {
    struct Case {
        const char* what;
        std::function<void(QANUpdaterParam&)> spoil;
        QANError refusal;
    } cases[] = {
        {"no app id",
         [](auto& p) { p.appId.reset(); },
         {"com.lodero.macupgrade", 5003, "appId 不能为空"}},
        {"no key",
         [](auto& p) { p.appKey = ""; },
         {"com.lodero.macupgrade", 5003, "appKey 不能为空"}},
        {"no bundle id",
         [](auto& p) { p.bundleId.reset(); },
         {"com.lodero.macupgrade", 5003, "bundleId 不能为空"}},
    };
    for (const auto& c : cases) {
        auto updater = QANUpdater::create();
        auto param = validParam();
        c.spoil(*param);
        updater->setUpWithConfig(param);
        EXPECT_TRUE(updater->isStartFinished()) << c.what;
        EXPECT_FALSE(linesContaining(c.refusal.message).empty()) << c.what;
        Pulls pulls;
        updater->updateConfigWithCompletion(record(pulls));
        ASSERT_EQ(pulls.size(), 1u) << c.what;
        EXPECT_EQ(pulls[0].second.code, 5001) << c.what;
    }
}

TEST_F(UpdaterTest, SwitchSentu36SwitchesEveryTargetOrIgnoresAnEmptyValue) {
    QANMacUpdateManager manager;
    manager.setUpWithConfig(fullConfig());
    for (const auto& updater :
         {manager.getMarketUpdater(), manager.getEngineUpdater(), manager.getExeEngineUpdater()}) {
        waitUntilStarted(updater);
    }
    manager.switchSentu36("");
    manager.switchSentu36(std::nullopt);
    EXPECT_EQ(linesContaining("switchSentu36 传入空值，忽略").size(), 2u);
    EXPECT_TRUE(linesContaining("switchGuid:").empty());

    manager.switchSentu36("sentu-2");
    std::vector<std::string> switches;
    for (const auto& line : linesContaining("switch")) {
        if (line.tag == "QANUpdater") switches.push_back(line.message);
    }
    EXPECT_EQ(switches, (std::vector<std::string>{"switchGuid:sentu-2", "switchSentu:sentu-2",
                                                  "switchGuid:sentu-2", "switchSentu:sentu-2",
                                                  "switchGuid:sentu-2", "switchSentu:sentu-2"}));
    for (const auto& updater :
         {manager.getMarketUpdater(), manager.getEngineUpdater(), manager.getExeEngineUpdater()}) {
        EXPECT_EQ(updater->updater()->guid(), "sentu-2");
        EXPECT_EQ(updater->updater()->sentu(), "sentu-2");
    }
}

TEST_F(UpdaterTest, TargetsGetTheirOwnParametersAndOnlyEnginesABundlePath) {
    QANMacUpdateManager manager;
    const auto config = fullConfig();
    struct Case {
        uint64_t type;
        std::string appId;
        std::optional<std::string> bundlePath;
    } cases[] = {{1, "engine-app", "/opt/engine.app"},
                 {2, "exe-app", "/opt/wine.app"},
                 {0, "market-app", std::nullopt},
                 {7, "market-app", std::nullopt}};
    for (const auto& c : cases) {
        auto updater = manager.getFetchConfigUpdater(config, c.type);
        ASSERT_TRUE(updater->hasSetUp()) << c.type;
        EXPECT_EQ(updater->updateParams()->appId, c.appId) << c.type;
        const auto started = updater->lastConfiguration();
        EXPECT_EQ(started->bundlePath, c.bundlePath) << c.type;
        EXPECT_EQ(started->guid, "sentu-1");
        EXPECT_EQ(started->sentu, "sentu-1");
        EXPECT_FALSE(started->automaticallyChecksForUpdates);
        EXPECT_EQ(started->edPublicKey, "ed25519-key");
        EXPECT_EQ(started->userDriver, updater->userDriver());
        EXPECT_NE(updater, manager.getMarketUpdater()) << "the caller owns it";
    }
    EXPECT_EQ(QANUpdaterParam{}.updateCheckInterval, 18000u);
    EXPECT_EQ(manager.createMarketUpdateParams(config)->updateCheckInterval, 0u);
    EXPECT_EQ(manager.createMarketUpdateParams(config)->description(),
              R"(QANUpdaterParam:{"appId":"market-app","sentu36":"sentu-1"})");
}

TEST_F(UpdaterTest, SkipHoldsUntilTheNextCheckAndBackgroundChecksClearTheRightSkipRecord) {
    using qan::defaults::Defaults;
    const std::string engineDomain = "com.velmora.qanmac.engine";
    const std::string ownDomain = "com.velmora.qanmac";
    struct Case {
        const char* what;
        std::optional<std::string> bundlePath;
        std::string cleared, kept;
    } cases[] = {
        {"engine bundle", std::string("/opt/engine.app"), engineDomain, ownDomain},
        {"own bundle", std::nullopt, ownDomain, engineDomain},
    };
    for (const auto& c : cases) {
        for (const auto& domain : {engineDomain, ownDomain}) {
            ASSERT_TRUE(
                Defaults::save(domain, {{QANUpdater::kSkippedVersionKey, std::string("9.9")}}));
        }
        auto updater = QANUpdater::create();
        auto param = validParam();
        param->bundleId = engineDomain;
        param->bundlePath = c.bundlePath;
        updater->setUpWithConfig(param);
        EXPECT_EQ(updater->getUserAction(), 1) << c.what;
        updater->skipFeedUpdates();
        EXPECT_EQ(updater->getUserAction(), 0) << c.what;
        updater->checkForUpdatesInBackground();
        EXPECT_EQ(updater->getUserAction(), 1) << c.what;
        EXPECT_EQ(Defaults::load(c.cleared).value().count(QANUpdater::kSkippedVersionKey), 0u)
            << c.what;
        EXPECT_EQ(Defaults::load(c.kept).value().count(QANUpdater::kSkippedVersionKey), 1u)
            << c.what;
    }
    auto updater = QANUpdater::create();
    for (const auto& check : std::vector<std::function<void()>>{
             [&] { updater->checkForUpdates(); }, [&] { updater->checkForFeedUpdates(); },
             [&] { updater->checkForFeedUpdatesInBackground(); }}) {
        updater->skipFeedUpdates();
        check();
        EXPECT_EQ(updater->getUserAction(), 1);
    }
}

TEST_F(UpdaterTest, UpgradeSDKMessagesReachTheDefaultLoggerAtTheirLevel) {
    struct Case {
        std::string tag;
        int64_t level;
        std::optional<QANMacLogLevel> written;
        std::string writtenTag;
    } cases[] = {{"", 0, QANMacLogLevelDebug, "UpgradeLog"},
                 {"", 1, QANMacLogLevelInfo, "UpgradeLog"},
                 {"", 2, QANMacLogLevelWarn, "UpgradeLog"},
                 {"Mine", 3, QANMacLogLevelError, "Mine"},
                 {"", 4, std::nullopt, ""},
                 {"", -1, std::nullopt, ""}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string text = "upgrade message " + std::to_string(n++);
        QANLUpgradeLogCallback(c.tag).onLogMessage(text, c.level);
        const auto found = linesContaining(text);
        if (!c.written) {
            EXPECT_TRUE(found.empty()) << c.level;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.level;
        EXPECT_EQ(found[0].level, *c.written);
        EXPECT_EQ(found[0].tag, c.writtenTag);
    }
}

}  // namespace
