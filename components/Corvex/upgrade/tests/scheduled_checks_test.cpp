#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"
#include "update_test_support.h"
#include "upgrade/LoderoUpgrader.h"

namespace {

// Counts configuration pulls and answers each with `gray`.
class PullCounter {
  public:
    explicit PullCounter(std::string gray) : gray_(std::move(gray)) {}
    LUConfigSource source() {
        return {[this](const std::string&) { return std::optional(gray_); },
                [this](const std::string&, auto done) {
                    {
                        std::lock_guard lock(mutex_);
                        ++pulls_;
                        changed_.notify_all();
                    }
                    done(gray_, QANError{});
                }};
    }
    bool waitForPulls(int wanted) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return pulls_ >= wanted; });
    }

  private:
    std::string gray_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int pulls_ = 0;
};

TEST(ScheduledChecks, PullsTheConfigurationAsTheUpdateModeAsks) {
    struct Case {
        const char* what;
        uint64_t mode;
        double interval;
        int pulls;
    } cases[] = {
        {"at start", LoderoUpgradeConfiguration::kPullAtStart, 3600.0, 1},
        {"periodically", LoderoUpgradeConfiguration::kPullPeriodically, 0.005, 3},
        {"both",
         LoderoUpgradeConfiguration::kPullAtStart | LoderoUpgradeConfiguration::kPullPeriodically,
         0.005, 3},
    };
    for (const auto& c : cases) {
        PullCounter counter("{}");
        auto config = testConfiguration("", nullptr);
        config->automaticallyChecksForUpdates = false;
        config->configUpdateMode = c.mode;
        config->configUpdateInterval = c.interval;
        auto upgrader = LoderoUpgrader::create();
        upgrader->setConfigSource(counter.source());
        QANError error;
        ASSERT_TRUE(upgrader->startWithConfiguration(config, nullptr, {}, &error)) << c.what;
        EXPECT_TRUE(counter.waitForPulls(c.pulls)) << c.what;
        upgrader.reset();  // stops the timers before the counter goes
    }
}

TEST(ScheduledChecks, ChecksInTheBackgroundWhenAutomaticChecksAreOn) {
    qan::testsupport::TestRoot root;
    const SignedFeed feed("archive", "3.1", "");
    auto config = testConfiguration("", std::make_shared<InstallingDriver>());
    config->automaticallyChecksForUpdates = true;
    config->updateCheckInterval = 1;
    auto recorder = std::make_shared<CycleRecorder>();
    auto upgrader = LoderoUpgrader::create();
    upgrader->setConfigSource({[&feed](const std::string&) { return feed.gray; }, {}});
    QANError error;
    ASSERT_TRUE(upgrader->startWithConfiguration(config, nullptr, recorder, &error));
    ASSERT_TRUE(recorder->waitForCycle());
    EXPECT_EQ(recorder->finishedKind, SUUpdateCheck{1});
    upgrader.reset();
}

TEST(ScheduledChecks, AutomaticDownloadFetchesBeforeAskingAndTheChoiceStillDecides) {
    qan::testsupport::TestRoot root;
    const KeyPair key;
    const std::string archive = "archive-of-3.2";
    using Events = std::vector<std::string>;
    struct Case {
        const char* what;
        bool autoDownload;
        bool background;
        SUUserUpdateChoice choice;
        int64_t stage;
        Events events;
    } cases[] = {
        {"asked first, install", false, true, 1, 0, {"downloaded", "install"}},
        {"asked first, skip", false, true, 0, 0, {}},
        {"downloaded first, install", true, true, 1, 1, {"downloaded", "install"}},
        {"downloaded first, skip", true, true, 0, 1, {"downloaded"}},
        {"user-initiated check asks first", true, false, 0, 0, {}},
    };
    for (const auto& c : cases) {
        const SignedFeed feed(archive, "3.2", key.sign(archive));
        auto driver = std::make_shared<InstallingDriver>();
        driver->choice = c.choice;
        auto config = testConfiguration(key.publicKey(), driver);
        config->automaticallyChecksForUpdates = false;
        config->automaticallyDownloadsUpdates = c.autoDownload;
        auto recorder = std::make_shared<CycleRecorder>();
        auto upgrader = LoderoUpgrader::create();
        upgrader->setConfigSource({[&feed](const std::string&) { return feed.gray; }, {}});
        upgrader->setInstaller(
            [](const std::string&, const SUAppcastItem&, QANError*) { return true; });
        QANError error;
        ASSERT_TRUE(upgrader->startWithConfiguration(config, nullptr, recorder, &error));
        if (c.background) {
            upgrader->checkForFeedUpdatesInBackground();
        } else {
            upgrader->checkForFeedUpdates();
        }
        ASSERT_TRUE(recorder->waitForCycle()) << c.what;
        EXPECT_EQ(recorder->events(), c.events) << c.what;
        std::lock_guard lock(driver->mutex);
        EXPECT_EQ(driver->shownStage, c.stage) << c.what;
    }
}

}  // namespace
