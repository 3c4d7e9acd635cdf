#include "StorvaneCore/QANLoadTimeoutManager.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "StorvaneCore/TimeUtils.h"
#include "qan/dispatch/serial_queue.h"

namespace {

using storvane::testing::StoreTestEnvironment;

class LoadTimeoutTest : public ::testing::Test {
  protected:
    std::unique_ptr<QANLoadTimeoutManager> make(double seconds) {
        return std::make_unique<QANLoadTimeoutManager>(
            seconds, sender,
            [this](const std::shared_ptr<void>& s) {
                ++fired;
                sawSender = s != nullptr;
            },
            &queue);
    }
    StoreTestEnvironment env;
    qan::dispatch::SerialQueue queue{"test.main"};
    std::shared_ptr<int> sender = std::make_shared<int>(1);
    std::atomic<int> fired{0};
    std::atomic<bool> sawSender{false};
};

TEST_F(LoadTimeoutTest, FiresOnceWithTheSender) {
    auto timeout = make(0.05);
    timeout->start();
    EXPECT_TRUE(timeout->isRunning());
    ASSERT_TRUE(StoreTestEnvironment::waitFor([&] { return fired == 1; }));
    queue.sync([&] {
        EXPECT_FALSE(timeout->isRunning());
        EXPECT_FALSE(timeout->hasTimer());
        timeout->cancel();  // after the time-out: nothing
    });
    EXPECT_TRUE(sawSender);
    EXPECT_TRUE(env.logs.contains(3, "加载超时 (0.1秒)"));
    EXPECT_FALSE(env.logs.contains(2, "取消超时计时"));
}

TEST_F(LoadTimeoutTest, StartAgainRestartsFromTheSecondCall) {
    auto timeout = make(0.3);
    queue.sync([&] { timeout->start(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    queue.sync([&] { timeout->restart(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(fired, 0) << "0.4 s after the first start, 0.2 s after the second";
    ASSERT_TRUE(StoreTestEnvironment::waitFor([&] { return fired == 1; }));
}

TEST_F(LoadTimeoutTest, CancelAndFireNow) {
    auto timeout = make(0.05);
    queue.sync([&] {
        timeout->start();
        timeout->cancel();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(env.logs.contains(2, "取消超时计时"));

    sender.reset();
    queue.sync([&] { timeout->fireTimeout(); });
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(sawSender) << "the sender has gone";

    QANLoadTimeoutManager defaults;
    EXPECT_EQ(defaults.timeoutInterval(), 15.0);
    EXPECT_FALSE(defaults.isRunning());
}

TEST(TimeUtils, LocalStampAndAbsoluteTime) {
    const std::string stamp = TimeUtils::getCurrentTimeFormat();
    ASSERT_EQ(stamp.size(), 14u);
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(TimeUtils::formatLocalTime(0, "%Y") >= "1969", true);
    EXPECT_NEAR(TimeUtils::unixTimeNow() - TimeUtils::absoluteTimeNow(), 978307200.0, 1e-3);
}

}  // namespace
