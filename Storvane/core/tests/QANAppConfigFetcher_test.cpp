#include "StorvaneCore/QANAppConfigFetcher.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "StorvanePackages/QANApkPackage.h"

namespace {

using storvane::testing::StoreTestEnvironment;

TEST(BackgroundAppConfigFetchTimer, FiresAfterTheDelayThenEveryIntervalUntilStopped) {
    StoreTestEnvironment env;
    QANApkPackage package;
    std::atomic<int> fetches{0};
    FetchAppConfigTask::Environment taskEnv;
    taskEnv.package = &package;
    taskEnv.fetchConfig = [&](const std::vector<std::string>&, std::function<void(bool)> done) {
        done(++fetches % 2 == 0);
    };
    BackgroundAppConfigFetchTimer timer(taskEnv);
    EXPECT_EQ(timer.interval(), 43200);
    EXPECT_EQ(timer.delay(), 10800);
    EXPECT_EQ(timer.timerQueue().label(), "com.qan.updateCheckerQueue");
    EXPECT_FALSE(timer.hasTimer());

    timer.setDelay(0.05);
    timer.setInterval(0.05);
    timer.startFetchingAppConfig();
    EXPECT_TRUE(timer.hasTimer());
    ASSERT_TRUE(StoreTestEnvironment::waitFor([&] { return fetches >= 3; }))
        << "the timer fired " << fetches << " times";
    timer.stopFetchingAppConfigs();
    EXPECT_FALSE(timer.hasTimer());
    const int stoppedAt = fetches;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(fetches, stoppedAt) << "no fire after the stop";
    EXPECT_TRUE(env.logs.contains(
        2, "启动后台定时应用配置拉取器。启动延时：0.050000 定时器启动间隔:0.050000"));
    EXPECT_TRUE(env.logs.contains(2, "后台定时应用配置拉取完成，结果：0 错误信息:无"));
    EXPECT_TRUE(env.logs.contains(2, "后台定时应用配置拉取完成，结果：1 错误信息:无"));
}

}  // namespace
