#include "qan/dispatch/main_loop.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qan/dispatch/after.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/dispatch/timer.h"

namespace {
using namespace std::chrono_literals;
using qan::dispatch::after;
using qan::dispatch::mainLoop;
using qan::dispatch::mainQueue;
using qan::dispatch::Timer;

TEST(MainLoop, RunUntilIdleRunsQueuedTasksAndWhatTheyPost) {
    std::vector<int> order;
    std::vector<bool> onMain;
    mainQueue().async([&] {
        order.push_back(1);
        onMain.push_back(mainQueue().isCurrent());
        mainQueue().async([&] { order.push_back(3); });
    });
    mainQueue().async([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());  // nothing runs outside the loop
    mainLoop().runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(onMain, (std::vector<bool>{true}));
    EXPECT_FALSE(mainQueue().isCurrent());
}

struct AfterCase {
    const char* what;
    std::chrono::milliseconds delay;
    std::chrono::milliseconds waitBeforeRun;
    bool expectRun;
};

TEST(MainLoop, AfterRunsOnceDueOnRunUntilIdle) {
    const AfterCase cases[] = {
        {"zero delay", 0ms, 0ms, true},
        {"delay elapsed", 5ms, 20ms, true},
        {"not yet due", 1h, 0ms, false},
    };
    for (const auto& c : cases) {
        bool ran = false;
        after(c.delay, mainQueue(), [&] { ran = true; });
        std::this_thread::sleep_for(c.waitBeforeRun);
        mainLoop().runUntilIdle();
        EXPECT_EQ(ran, c.expectRun) << c.what;
    }
}

TEST(MainLoop, TimerOnMainQueueFiresOnlyInsideTheLoop) {
    std::atomic<int> fires{0};
    auto timer = Timer::oneShot(1ms, mainQueue(), [&] { ++fires; });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(fires.load(), 0);
    mainLoop().runUntilIdle();
    EXPECT_EQ(fires.load(), 1);
    mainLoop().runUntilIdle();
    EXPECT_EQ(fires.load(), 1);
}

TEST(MainLoop, CancelledTimerPostedToMainQueueDoesNotRun) {
    bool fired = false;
    auto timer = Timer::oneShot(0ms, mainQueue(), [&] { fired = true; });
    std::this_thread::sleep_for(20ms);  // by now the fire may already wait in the queue
    timer.reset();
    mainLoop().runUntilIdle();
    EXPECT_FALSE(fired);
}

TEST(MainLoop, RunServesOtherThreadsUntilStopped) {
    qan::dispatch::SerialQueue worker;
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i)
        worker.async([&seen, i] { mainQueue().async([&seen, i] { seen.push_back(i); }); });
    worker.async([] { mainQueue().async([] { mainLoop().stop(); }); });
    mainLoop().run();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST(MainLoop, StopBeforeRunEndsTheNextRun) {
    mainLoop().stop();
    mainLoop().run();  // returns at once instead of hanging
    bool ran = false;
    mainQueue().async([&] { ran = true; });
    mainLoop().runUntilIdle();
    EXPECT_TRUE(ran);
}

}  // namespace
