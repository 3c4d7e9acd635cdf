#include "StorvaneShell/StoreTermination.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <QPushButton>
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "StorvaneCore/AppUtils.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneShell/StoreLaunchFlags.h"
#include "StorvaneUpdates/UpdateChecker.h"
#include "qan/ui/testing/harness.h"

namespace {

namespace t = qan::ui::testing;
using namespace std::chrono_literals;
using storvane::testing::ShellFixture;

class QuitTest : public ShellFixture {
  protected:
    QuitTest() { env.publicStore->setBool(true, StoreLaunchFlags::kLaunchFlagKey); }
    ~QuitTest() override { UpdateChecker::sharedInstance().reset(); }

    bool launchFlag() {
        return env.publicStore->getBoolForKey(StoreLaunchFlags::kLaunchFlagKey, false);
    }

    static void answerPromptWith(const QString& button) {
        t::whenModalShown(
            [button](QWidget* dialog) { t::click(t::findByText<QPushButton>(dialog, button)); });
    }
};

// How each kind of request ends, and what the launch flag says afterwards.
TEST_F(QuitTest, QuitPaths) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* promptAnswer;  // null: no prompt may show
        bool quits;
        const char* logged;
    };
    const Case cases[] = {
        {"nothing installing", [] {}, nullptr, true, "applicationShouldTerminate end"},
        {"installing, user stays", [this] { setDownloading(true); }, "取消", false,
         "用户取消退出，继续运行应用"},
        {"installing, user quits", [this] { setDownloading(true); }, "确定退出", true,
         "applicationShouldTerminate end"},
        {"quit now, even installing",
         [this] {
             setDownloading(true);
             AppUtils::setTerminateNow(true);
         },
         nullptr, true, "立即直接退出"},
        {"without prompts",
         [this] {
             setDownloading(true);
             AppUtils::setSkipPopupBlocking(true);
         },
         nullptr, true, "立即直接退出"},
        {"an engine must quit for an update",
         [] { UpdateChecker::sharedInstance().setIsApkEngineReadyToInstall(true); }, nullptr, true,
         "handleQuitEngineToExit"},
        {"background mode skips the update question",
         [] {
             QANAppConfig::setIsBackgroundMode(true);
             UpdateChecker::sharedInstance().setIsApkEngineReadyToInstall(true);
         },
         nullptr, true, "applicationShouldTerminate end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exits.clear();
        env.logs.reset();
        c.arrange();
        env.publicStore->setBool(true, StoreLaunchFlags::kLaunchFlagKey);
        bool prompted = false;
        if (c.promptAnswer) {
            t::whenModalShown([&, answer = QString::fromUtf8(c.promptAnswer)](QWidget* dialog) {
                prompted = true;
                t::click(t::findByText<QPushButton>(dialog, answer));
            });
        }
        StoreTermination termination(recordingEnvironment().termination);
        termination.terminate("test");
        EXPECT_EQ(prompted, c.promptAnswer != nullptr);
        EXPECT_EQ(exits, c.quits ? std::vector<int>{0} : std::vector<int>{});
        EXPECT_EQ(termination.hasTerminated(), c.quits);
        EXPECT_EQ(launchFlag(), !c.quits) << "a normal end never counts as a crash";
        EXPECT_TRUE(env.logs.contains(2, c.logged)) << env.logs.text();
        EXPECT_TRUE(env.logs.contains(2, "[TerminateOrigin] caller=test"));

        setDownloading(false);
        AppUtils::resetFlags();
        QANAppConfig::setIsBackgroundMode(false);
        UpdateChecker::sharedInstance().reset();
    }
}

TEST_F(QuitTest, ARequestWhileThePromptIsUpIsDropped) {
    setDownloading(true);
    StoreTermination termination(recordingEnvironment().termination);
    t::whenModalShown([&](QWidget* dialog) {
        termination.terminate("second");
        t::click(t::findByText<QPushButton>(dialog, "取消"));
    });
    termination.terminate("first");
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(env.logs.contains(3, "已有退出请求在处理中，忽略: second"));
    EXPECT_FALSE(termination.isTerminating());
}

TEST_F(QuitTest, SignalsAndRestartsGoThroughTheEntry) {
    QtStoreShell& s = makeShell();
    s.termination().installEntryPoints();
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        exits.clear();
        QtStoreShell& fresh = makeShell();
        fresh.termination().installEntryPoints();
        ASSERT_EQ(::raise(signal), 0);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (exits.empty() && std::chrono::steady_clock::now() < deadline) {
            t::processEvents();
        }
        ASSERT_EQ(exits, std::vector<int>{0}) << "no termination within 5 s of the signal";
        const std::string name = signal == SIGTERM ? "SIGTERM(15)" : "SIGINT(2)";
        EXPECT_TRUE(env.logs.contains(2, "[TerminateOrigin] caller=signal " + name));
    }

    exits.clear();
    QtStoreShell& restarting = makeShell();
    restarting.termination().installEntryPoints();
    AppUtils::restartApp();
    t::processEvents();
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(env.logs.contains(2, "[TerminateOrigin] caller=AppUtils::restartApp (重启)"));
    EXPECT_EQ(StoreTermination::terminationReason(), StoreTermination::kRestart);
}

TEST_F(QuitTest, TheReasonHandedToTheSettings) {
    EXPECT_EQ(StoreTermination::terminationReason(), StoreTermination::kForeground);
    QANAppConfig::setIsBackgroundMode(true);
    EXPECT_EQ(StoreTermination::terminationReason(), StoreTermination::kBackground);
    AppUtils::setSkipPopupBlocking(true);
    EXPECT_EQ(StoreTermination::terminationReason(), StoreTermination::kWithoutPrompts);
}

class LaunchFlagsTest : public ShellFixture {
  protected:
    StoreLaunchFlags::Environment flagsEnvironment() {
        StoreLaunchFlags::Environment e;
        e.publicStore = env.publicStore.get();
        e.stableRunSeconds = [] { return int64_t{480}; };
        e.domainProbeEnabled = [this] { return probe; };
        e.uploadCrashLog = [this](double time) { uploads.push_back(time); };
        e.bundlePath = [] { return std::string("/apps/Storvane.app"); };
        e.bundleVersion = [] { return std::optional<std::string>("42"); };
        e.now = [] { return 1700000000.75; };
        e.post = [this](const std::string& name, const std::string& info) {
            posts.push_back(name + " " + info);
        };
        return e;
    }

    bool probe = true;
    std::vector<double> uploads;
    std::vector<std::string> posts;
};

TEST_F(LaunchFlagsTest, ALaunchIsMarkedUntilItHasRunStably) {
    env.publicStore->setInt32(3, StoreLaunchFlags::kCrashCountKey);
    StoreLaunchFlags flags(flagsEnvironment());
    flags.recordLaunchFlag();
    EXPECT_TRUE(env.publicStore->getBoolForKey(StoreLaunchFlags::kLaunchFlagKey, false));
    EXPECT_EQ(env.publicStore->getStringForKey(StoreLaunchFlags::kBundleVersionKey), "42");
    EXPECT_EQ(env.publicStore->getStringForKey(StoreLaunchFlags::kBundlePathKey),
              "/apps/Storvane.app");
    EXPECT_TRUE(env.publicStore->getBoolForKey(StoreLaunchFlags::kDomainProbeKey, false));
    EXPECT_EQ(posts, std::vector<std::string>{"QANMainAppBundlePathDidUpdateNotification "
                                              R"({"bundlePath":"/apps/Storvane.app"})"});
    EXPECT_TRUE(env.logs.contains(2, "recordLaunchFlag delay time:480"));
    EXPECT_TRUE(uploads.empty());

    // A crash before the delay leaves the flag; the delay passing clears it.
    EXPECT_EQ(env.publicStore->getInt32ForKey(StoreLaunchFlags::kCrashCountKey), 3);
    EXPECT_EQ(t::fireTimers(&flags), 1);
    EXPECT_FALSE(env.publicStore->getBoolForKey(StoreLaunchFlags::kLaunchFlagKey, true));
    EXPECT_EQ(env.publicStore->getInt32ForKey(StoreLaunchFlags::kCrashCountKey), 0);
}

TEST_F(LaunchFlagsTest, ACrashsLogsAreUploadedOnceAtTheNextLaunch) {
    StoreLaunchFlags crashed(flagsEnvironment());
    crashed.handleAppWillCrashNotification();
    EXPECT_TRUE(env.publicStore->getBoolForKey(StoreLaunchFlags::kCrashPendingKey, false));
    EXPECT_EQ(env.publicStore->getDoubleForKey(StoreLaunchFlags::kCrashTimeKey), 1700000000.0);

    StoreLaunchFlags next(flagsEnvironment());
    next.recordLaunchFlag();
    next.recordLaunchFlag();
    EXPECT_EQ(uploads, std::vector<double>{1700000000.0});
    EXPECT_FALSE(env.publicStore->getBoolForKey(StoreLaunchFlags::kCrashPendingKey, true));
    EXPECT_EQ(env.publicStore->getDoubleForKey(StoreLaunchFlags::kCrashTimeKey, -1), 0);
}

TEST_F(LaunchFlagsTest, ACrashWithoutATimeUploadsTheLogsOfNow) {
    env.publicStore->setBool(true, StoreLaunchFlags::kCrashPendingKey);
    probe = false;
    StoreLaunchFlags flags(flagsEnvironment());
    flags.recordLaunchFlag();
    EXPECT_EQ(uploads, std::vector<double>{1700000000.75});
    EXPECT_FALSE(env.publicStore->getBoolForKey(StoreLaunchFlags::kDomainProbeKey, true));
    EXPECT_TRUE(env.logs.contains(2, "[DomainProbe] 同步开关到 Tessel: 关闭"));
}

}  // namespace
