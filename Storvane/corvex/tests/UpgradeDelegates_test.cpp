// The update delegates turn an updater's callbacks into notifications, reports, flags and
// retries. The updater is a real one that is never started (its checks only log); the
// reporter, flags, hub, centre and the retry timer are the test's own.

#include "StorvaneCorvex/UpgradeDelegates.h"

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "QANMacUpdater/QANUpdater.h"
#include "StoreTestEnvironment.h"
#include "StorvaneUpdates/QANClientUpdateReporter.h"
#include "StorvaneUpdates/QANUpdateHelper.h"
#include "StorvaneUpdates/UpdateChecker.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/notification_center.h"

namespace {

using storvane::testing::StoreTestEnvironment;

const QANError kOffline{"NSURLErrorDomain", -1009,
                        "The Internet connection appears to be offline."};
const QANError kBadArchive{"com.lodero.macupgrade", 6103, "HTTP status 404"};
const QANError kResumeFailed{"SUSparkleErrorDomain", 1004, "could not resume"};

struct Posted {
    std::string name;
    std::map<std::string, std::string> userInfo;
    bool hasError = false;
};

struct Report {
    std::string code;
    nlohmann::json params;
};

class UpgradeDelegateTest : public ::testing::Test {
  protected:
    void TearDown() override { qan::dispatch::mainLoop().runUntilIdle(); }

    // Observes every notification of the three targets.
    void observe() {
        for (const char* target : {"market", "engine", "exeEngine"}) {
            const std::string t = target;
            std::string capital = t;
            capital[0] = static_cast<char>(std::toupper(capital[0]));
            for (const std::string& name :
                 {t + "UpdateNeedUpdate", "start" + capital + "Update", t + "UpdateSucceed",
                  t + "UpdateFailed", t + "UpdaterStartFinished"}) {
                tokens_.push_back(center_.addObserver(name, [this](const auto& n) {
                    posted_.push_back({n.name, n.userInfo, n.object.has_value()});
                }));
            }
        }
    }

    QANUpgradeTargetDelegate::Environment environment() {
        QANUpgradeTargetDelegate::Environment env;
        env.center = &center_;
        env.checker = &checker_;
        env.updateHelper = &helper_;
        env.reporter = &reporter_;
        env.targetRunning = [this] { return targetRunning_; };
        env.updaterProvider = [this] { return providedUpdater_; };
        env.retryScheduler = [this](double seconds, std::function<void()> task) {
            scheduled_.push_back({seconds, task});
            auto cancelled = std::make_shared<bool>(false);
            cancels_.push_back(cancelled);
            return [cancelled] { *cancelled = true; };
        };
        env.removeUpdateCaches = [this](const std::string& id) { cleanedCaches_.push_back(id); };
        return env;
    }

    template <class Delegate>
    std::shared_ptr<Delegate> make() {
        if (tokens_.empty()) observe();
        return Delegate::create(environment());
    }

    // Runs what the delegate carried over to the main queue.
    void drain() { qan::dispatch::mainLoop().runUntilIdle(); }

    // Fires the last scheduled retry (unless it was cancelled).
    void fireLastRetry() {
        ASSERT_FALSE(scheduled_.empty());
        if (!*cancels_.back()) scheduled_.back().second();
        drain();
    }

    std::vector<std::string> postedNames() const {
        std::vector<std::string> names;
        for (const auto& p : posted_) names.push_back(p.name);
        return names;
    }
    std::vector<std::string> reportCodes() const {
        std::vector<std::string> codes;
        for (const auto& r : reports_) codes.push_back(r.code);
        return codes;
    }
    size_t countPosted(const std::string& name) const {
        size_t n = 0;
        for (const auto& p : posted_) n += p.name == name;
        return n;
    }

    StoreTestEnvironment env_;
    qan::notify::NotificationCenter center_;
    std::vector<qan::notify::ObserverToken> tokens_;
    std::vector<Posted> posted_;
    UpdateChecker checker_;
    QANUpdateHelper helper_{&checker_};
    std::vector<Report> reports_;
    QANClientUpdateReporter reporter_{[this](const std::string& code, const nlohmann::json& p) {
        reports_.push_back({code, p});
    }};
    bool targetRunning_ = true;
    std::shared_ptr<QANUpdater> updater_ = QANUpdater::create();
    std::shared_ptr<QANUpdater> providedUpdater_ = updater_;
    std::vector<std::pair<double, std::function<void()>>> scheduled_;
    std::vector<std::shared_ptr<bool>> cancels_;
    std::vector<std::string> cleanedCaches_;
    QANAppcastItem item_;
    SUDownloadRequest request_;
};

TEST_F(UpgradeDelegateTest, RetriesANetworkFailureTwiceAfterThreeAndEightSecondsThenReportsIt) {
    auto delegate = make<EngineUpgradeDelegate>();
    QANUpdater& updater = *updater_;
    // Three attempts, each failing to download with the same network error.
    for (int attempt = 0; attempt < 3; ++attempt) {
        delegate->didFindValidUpdate(updater, item_);
        delegate->willDownloadUpdate(updater, item_, request_);
        delegate->failedToDownloadUpdate(updater, item_, kOffline);
        delegate->didFinishUpdateCycleForUpdateCheck(updater, 1, kOffline);
        drain();
        if (attempt < 2) {
            ASSERT_EQ(scheduled_.size(), static_cast<size_t>(attempt + 1));
            EXPECT_EQ(countPosted("engineUpdateFailed"), 0u) << "attempt " << attempt;
            fireLastRetry();
            EXPECT_TRUE(env_.logs.contains(
                2, "[EngineUpgradeDelegate] 发起第" + std::to_string(attempt + 1) + "次重试"));
        }
    }
    ASSERT_EQ(scheduled_.size(), 2u);
    EXPECT_EQ(scheduled_[0].first, 3);
    EXPECT_EQ(scheduled_[1].first, 8);
    EXPECT_TRUE(env_.logs.contains(4, "[EngineUpgradeDelegate] 自动重试2次后仍失败，交由上层处理"));
    // At the third failure and at the end of its cycle.
    EXPECT_EQ(countPosted("engineUpdateFailed"), 2u);
    for (const auto& p : posted_) {
        if (p.name == "engineUpdateFailed") {
            EXPECT_TRUE(p.hasError);
            EXPECT_NE(p.userInfo.at("qanUpdateError").find("-1009"), std::string::npos);
        }
    }
    // Only the first attempt announces the update; every failed download is reported.
    EXPECT_EQ(countPosted("engineUpdateNeedUpdate"), 1u);
    EXPECT_EQ(countPosted("startEngineUpdate"), 1u);
    EXPECT_TRUE(env_.logs.contains(2, "自动重试中，再次发现引擎有效更新"));
    EXPECT_TRUE(env_.logs.contains(2, "自动重试中，继续下载引擎更新"));
    size_t failedDownloads = 0, failedCycles = 0;
    for (const auto& r : reports_) {
        failedDownloads += r.code == QANClientUpdateReporter::kEngineFailedToDownloadUpdateEvent;
        if (r.code == QANClientUpdateReporter::kEngineCheckForAppcastUpdateFinishedEvent) {
            ++failedCycles;
            EXPECT_EQ(r.params["code"], -1009);
            EXPECT_EQ(r.params["format_type"], "apk");
        }
    }
    EXPECT_EQ(failedDownloads, 3u);
    EXPECT_EQ(failedCycles, 1u);
    EXPECT_FALSE(delegate->retryCoordinator()->isRetrying());
}

TEST_F(UpgradeDelegateTest, ACycleEndingWithAnotherErrorEndsTheRetryAndIsReported) {
    auto delegate = make<MarketUpgradeDelegate>();
    delegate->failedToDownloadUpdate(*updater_, item_, kOffline);
    delegate->didFinishUpdateCycleForUpdateCheck(*updater_, 0, kBadArchive);
    drain();

    EXPECT_TRUE(scheduled_.empty());
    EXPECT_EQ(postedNames(), std::vector<std::string>{"marketUpdateFailed"});
    EXPECT_EQ(reportCodes(),
              (std::vector<std::string>{
                  QANClientUpdateReporter::kMarketFailedToDownloadUpdateEvent,
                  QANClientUpdateReporter::kMarketCheckForAppcastUpdateFinishedEvent}));
    EXPECT_EQ(reports_.back().params["code"], 6103);
    EXPECT_TRUE(env_.logs.contains(2, "[MarketUpgradeDelegate] 本轮以非网络类错误结束，终止重试"));
}

TEST_F(UpgradeDelegateTest, ASkipCycleDuringARetryReportsTheKeptError) {
    auto delegate = make<ExeEngineUpgradeDelegate>();
    delegate->failedToDownloadUpdate(*updater_, item_, kOffline);
    drain();
    ASSERT_TRUE(delegate->retryCoordinator()->isRetrying());
    updater_->skipFeedUpdates();  // the driver's action becomes 0; the unstarted updater only logs
    delegate->didFinishUpdateCycleForUpdateCheck(*updater_, 1, std::nullopt);
    drain();

    EXPECT_TRUE(env_.logs.contains(2, "跳过EXE引擎版本更新完成"));
    EXPECT_FALSE(delegate->retryCoordinator()->isRetrying());
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].code, QANClientUpdateReporter::kEngineCheckForAppcastUpdateFinishedEvent);
    EXPECT_EQ(reports_[0].params["code"], -1009);
    EXPECT_EQ(reports_[0].params["format_type"], "exe");
    EXPECT_EQ(postedNames(), std::vector<std::string>{"exeEngineUpdateFailed"});
}

TEST_F(UpgradeDelegateTest, ARetryWithoutAnUpdaterReportsTheTargetsDefaultErrorWhenNoneIsKept) {
    providedUpdater_ = nullptr;
    auto delegate = make<MarketUpgradeDelegate>();
    delegate->failedToDownloadUpdate(*updater_, item_, kOffline);
    delegate->didFinishUpdateCycleForUpdateCheck(*updater_, 1, kOffline);
    drain();
    fireLastRetry();
    EXPECT_TRUE(env_.logs.contains(4, "[MarketUpgradeDelegate] 取不到 updater，无法重试"));
    ASSERT_FALSE(reports_.empty());
    EXPECT_EQ(reports_.back().params["code"], -1009);

    // The coordinator's abort path with nothing kept falls back to the default error.
    reports_.clear();
    delegate->notifyUpdateFailedWithError(std::nullopt);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].params["code"], -1);
    EXPECT_EQ(reports_[0].params["msg"], "商店更新失败");
}

TEST_F(UpgradeDelegateTest, AnInformationOnlyCycleWithAnErrorChangesNothing) {
    auto delegate = make<EngineUpgradeDelegate>();
    delegate->didFinishUpdateCycleForUpdateCheck(*updater_, 2, kBadArchive);
    drain();
    EXPECT_TRUE(posted_.empty());
    EXPECT_TRUE(reports_.empty());
}

TEST_F(UpgradeDelegateTest, TheStartIsRecordedAndAnnouncedOnce) {
    auto delegate = make<ExeEngineUpgradeDelegate>();
    delegate->didFinishStartWithError(*updater_, kBadArchive);
    delegate->didFinishStartWithError(*updater_, std::nullopt);
    drain();
    EXPECT_EQ(checker_.exeEngineUpdaterInitializationResult(), UpdateChecker::kStartFailed);
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(posted_[0].name, "exeEngineUpdaterStartFinished");
    EXPECT_EQ(posted_[0].userInfo.at("success"), "0");
}

TEST_F(UpgradeDelegateTest, TheStoresReadyReplyGoesToTheHubAndANewOneReplacesIt) {
    auto delegate = make<MarketUpgradeDelegate>();
    int first = 0, second = 0;
    EXPECT_TRUE(delegate->showReadyToInstallAndRelaunch([&] { ++first; }));
    EXPECT_TRUE(delegate->showReadyToInstallAndRelaunch([&] { ++second; }));
    drain();
    ASSERT_TRUE(helper_.relaunchHandler());
    helper_.relaunchHandler()();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(checker_.isMarketReadyToInstall());
    EXPECT_EQ(reports_.back().params["msg"], "主动更新周期[即将重启]");
    EXPECT_EQ(countPosted("marketUpdateSucceed"), 2u);
}

TEST_F(UpgradeDelegateTest, AnEngineIsMarkedReadyOnlyWhileItRuns) {
    auto engine = make<EngineUpgradeDelegate>();
    auto exe = make<ExeEngineUpgradeDelegate>();
    targetRunning_ = false;
    EXPECT_FALSE(
        exe->showReadyToInstallAndRelaunch([] { FAIL() << "an engine never relaunches"; }));
    exe->didFinishUpdateCycleForUpdateCheck(*updater_, 1, std::nullopt);
    drain();
    EXPECT_FALSE(checker_.isExeEngineReadyToInstall());
    EXPECT_TRUE(env_.logs.contains(2, "EXE引擎已自动更新"));
    EXPECT_TRUE(env_.logs.contains(3, "EXE引擎更新已就绪，等待重启"));

    targetRunning_ = true;
    engine->didFinishUpdateCycleForUpdateCheck(*updater_, 0, std::nullopt);
    drain();
    EXPECT_TRUE(checker_.isApkEngineReadyToInstall());
    EXPECT_FALSE(helper_.relaunchHandler());
    EXPECT_EQ(reports_.back().params["msg"], "引擎更新周期结束");
}

TEST_F(UpgradeDelegateTest, AFailedResumeOfADownloadedUpdateClearsTheTargetsCaches) {
    auto market = make<MarketUpgradeDelegate>();
    auto engine = make<EngineUpgradeDelegate>();
    market->didFinishUpdateCycleForUpdateCheck(*updater_, 1, kResumeFailed);
    engine->didFinishUpdateCycleForUpdateCheck(*updater_, 0, kBadArchive);
    engine->didFinishUpdateCycleForUpdateCheck(*updater_, 0, kResumeFailed);
    drain();
    EXPECT_EQ(cleanedCaches_,
              (std::vector<std::string>{"com.velmora.qanmac", "com.velmora.qanmac.engine"}));
    EXPECT_EQ(postedNames(), (std::vector<std::string>{"marketUpdateFailed", "engineUpdateFailed",
                                                       "engineUpdateFailed"}));
}

TEST_F(UpgradeDelegateTest, NothingIsInstalledOnQuitByTheDelegate) {
    auto delegate = make<MarketUpgradeDelegate>();
    bool installed = false;
    EXPECT_EQ(delegate->willInstallUpdateOnQuit(*updater_, item_, [&] { installed = true; }),
              std::optional<bool>(false));
    drain();
    EXPECT_FALSE(installed);
}

// The coordinator alone.

TEST(QANUpdateRetryCoordinator, DelaysByRetryCount) {
    const struct {
        int64_t count;
        double seconds;
    } cases[] = {{1, 3}, {2, 8}, {3, 8}, {0, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(QANUpdateRetryCoordinator::delayForRetryCount(c.count), c.seconds) << c.count;
    }
}

TEST(QANUpdateRetryCoordinator, ASecondCycleEndWhileScheduledSchedulesNothingMore) {
    StoreTestEnvironment env;
    int scheduled = 0;
    auto coordinator = QANUpdateRetryCoordinator::create(
        "Test", [] { return nullptr; },
        [&](double, std::function<void()>) {
            ++scheduled;
            return [] {};
        });
    ASSERT_TRUE(coordinator->takeOverDownloadFailure(kOffline));
    EXPECT_TRUE(coordinator->scheduleRetryIfNeededForError(kOffline));
    EXPECT_TRUE(coordinator->scheduleRetryIfNeededForError(kOffline));
    EXPECT_EQ(scheduled, 1);
    EXPECT_EQ(coordinator->retryCount(), 1);
    EXPECT_TRUE(env.logs.contains(2, "[Test] 本次重试已调度，忽略重复调度"));
    // Not retriable: not adopted at all.
    EXPECT_FALSE(coordinator->takeOverDownloadFailure(kBadArchive));
    EXPECT_FALSE(coordinator->isRetrying());
    EXPECT_FALSE(coordinator->scheduleRetryIfNeededForError(kOffline));
}

TEST(QANUpdateRetryCoordinator, AScheduledRetryEndsWithTheCoordinator) {
    StoreTestEnvironment env;
    int retried = 0;
    bool cancelled = false;
    std::function<void()> task;
    auto coordinator = QANUpdateRetryCoordinator::create(
        "Gone",
        [&] {
            ++retried;
            return nullptr;
        },
        [&](double, std::function<void()> scheduled) {
            task = std::move(scheduled);
            return [&] { cancelled = true; };
        });
    ASSERT_TRUE(coordinator->takeOverDownloadFailure(kOffline));
    ASSERT_TRUE(coordinator->scheduleRetryIfNeededForError(kOffline));
    coordinator.reset();
    EXPECT_TRUE(cancelled);
    task();  // a timer that fired anyway finds nobody
    EXPECT_EQ(retried, 0);
}

}  // namespace
