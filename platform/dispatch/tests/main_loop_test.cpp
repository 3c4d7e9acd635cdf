#include "qan/dispatch/main_loop.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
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

// Binds the process-wide main loop to a hand-driven "foreign" loop for one test and always
// unbinds it again, also when an expectation fails.
class BoundMainLoop : public ::testing::Test {
  protected:
    void bind(std::thread::id thread) {
        mainLoop().bindTo([this](qan::dispatch::Task t) { foreign_.push_back(std::move(t)); },
                          thread);
    }
    void drainForeign() {
        while (!foreign_.empty()) {
            auto t = std::move(foreign_.front());
            foreign_.erase(foreign_.begin());
            t();
        }
    }
    void TearDown() override {
        mainLoop().bindTo(nullptr, {});
        drainForeign();
    }
    std::vector<qan::dispatch::Task> foreign_;
};

TEST_F(BoundMainLoop, QueuedAndLaterTasksGoToTheBoundLoopInOrder) {
    std::vector<int> order;
    mainQueue().async([&] { order.push_back(1); });
    bind(std::this_thread::get_id());
    mainQueue().async([&] { order.push_back(2); });
    mainLoop().runUntilIdle();  // the own loop has nothing left to run
    EXPECT_TRUE(order.empty());
    ASSERT_EQ(foreign_.size(), 2u);
    drainForeign();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(BoundMainLoop, IsCurrentOnlyOnTheBoundThreadWhileBound) {
    bind(std::this_thread::get_id());
    EXPECT_TRUE(mainQueue().isCurrent());
    bool onOtherThread = true;
    std::thread([&] { onOtherThread = mainQueue().isCurrent(); }).join();
    EXPECT_FALSE(onOtherThread);
    mainLoop().bindTo(nullptr, {});
    EXPECT_FALSE(mainQueue().isCurrent());
}

TEST_F(BoundMainLoop, UnbindingQueuesTasksOnTheOwnLoopAgain) {
    bind(std::this_thread::get_id());
    mainLoop().bindTo(nullptr, {});
    bool ran = false;
    mainQueue().async([&] { ran = true; });
    EXPECT_TRUE(foreign_.empty());
    mainLoop().runUntilIdle();
    EXPECT_TRUE(ran);
}

TEST_F(BoundMainLoop, ThrowingTaskDoesNotEscapeIntoTheBoundLoop) {
    bind(std::this_thread::get_id());
    mainQueue().async([] { throw std::runtime_error("task failed"); });
    ASSERT_EQ(foreign_.size(), 1u);
    EXPECT_NO_THROW(drainForeign());
}

}  // namespace
