// Quitting the real store: what its one termination entry logs and answers, and what the
// background service then finds in the launch flags the store keeps.

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "qan/paths/paths.h"
#include "store_process_fixture.h"

namespace {

namespace fs = std::filesystem;

class StoreQuit : public storvane::testing::StoreProcessTest {
  protected:
    // Starts the store from the applications folder and waits until it runs with its window
    // and its launch flag set.
    qan_engine::testing::ChildProcess& startStore() {
        bundle_ = placeBundle(qan::paths::applications());
        auto& store = start(bundle_);
        EXPECT_TRUE(waitForLog("主界面创建完成"));
        EXPECT_TRUE(waitForLog("recordLaunchFlag delay time:"));
        EXPECT_TRUE(waitForServiceLog("Process registered: appstore"));
        return store;
    }

    fs::path bundle_;
};

class SignalQuit : public StoreQuit, public ::testing::WithParamInterface<int> {};

TEST_P(SignalQuit, EndsTheStoreAsANormalQuit) {
    const int signal = GetParam();
    auto& store = startStore();
    ASSERT_EQ(::kill(store.pid(), signal), 0);
    const std::optional<int> status = store.waitForExit();
    ASSERT_TRUE(status) << "the store did not end after the signal";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    const std::string name = signal == SIGTERM ? "SIGTERM(15)" : "SIGINT(2)";
    EXPECT_TRUE(waitForLog("[TerminateOrigin] caller=signal " + name));
    EXPECT_TRUE(waitForLog("applicationWillTerminate -- end"));
    // The service sees a normal end, never a crash at launch.
    EXPECT_TRUE(waitForServiceLog("marketLaunchFlag:0"));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalQuit, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return info.param == SIGTERM ? "SIGTERM" : "SIGINT";
                         });

TEST_F(StoreQuit, AStoreKilledDuringItsLaunchCountsAsACrash) {
    auto& store = startStore();
    ASSERT_EQ(::kill(store.pid(), SIGKILL), 0);
    ASSERT_TRUE(store.waitForExit());
    EXPECT_TRUE(waitForServiceLog("当前crashCount统计:0 marketLaunchFlag:1"));
}

TEST_F(StoreQuit, ACrashsLogsAreUploadedAtTheNextLaunch) {
    // The crash reporter watches for crashes once it has its application id and key.
    ASSERT_TRUE(backend_->addAppKeys(
        "main", {{"crellAppId", "store-test"}, {"crellAppKey", "store-test-key"}}))
        << backend_->error();
    auto& store = startStore();
    ASSERT_EQ(::kill(store.pid(), SIGSEGV), 0);
    const std::optional<int> status = store.waitForExit();
    ASSERT_TRUE(status);
    EXPECT_FALSE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "a crash is no normal end";
    EXPECT_TRUE(waitForLog("[Crash] 收到 Crash 通知，写入 crashLogPendingUpload 标志位"));

    start(bundle_);
    EXPECT_TRUE(waitForLog("[Crash] 检测到上次 Crash 遗留标志位"));
}

}  // namespace
