#include "qan/dispatch/timer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "qan/dispatch/after.h"
#include "qan/dispatch/operation_queue.h"
#include "qan/dispatch/serial_queue.h"

namespace {
using namespace std::chrono_literals;
using qan::dispatch::after;
using qan::dispatch::OperationQueue;
using qan::dispatch::SerialQueue;
using qan::dispatch::Timer;

// A one-time event a test can wait for, bounded so a failure does not hang the run.
class Signal {
  public:
    void set() {
        std::lock_guard lock(mutex_);
        set_ = true;
        changed_.notify_all();
    }
    bool wait() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return set_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
};

TEST(Timer, OneShotFiresOnceOnItsQueue) {
    SerialQueue queue;
    Signal fired;
    std::atomic<int> fires{0};
    std::atomic<bool> onQueue{false};
    auto timer = Timer::oneShot(5ms, queue, [&] {
        onQueue = queue.isCurrent();
        ++fires;
        fired.set();
    });
    ASSERT_TRUE(fired.wait());
    // A later marker on the same queue proves no second fire was on its way.
    Signal marker;
    after(30ms, queue, [&] { marker.set(); });
    ASSERT_TRUE(marker.wait());
    EXPECT_EQ(fires.load(), 1);
    EXPECT_TRUE(onQueue);
    EXPECT_FALSE(timer->start());  // a timer starts once
}

TEST(Timer, RepeatingFiresUntilCancelledFromItsCallback) {
    SerialQueue queue;
    std::atomic<int> fires{0};
    Signal third;
    std::unique_ptr<Timer> timer;
    timer = std::make_unique<Timer>(queue, 1ms, 1ms, [&] {
        if (++fires == 3) {
            timer->cancel();
            third.set();
        }
    });
    ASSERT_TRUE(timer->start());
    ASSERT_TRUE(third.wait());
    Signal marker;
    after(30ms, queue, [&] { marker.set(); });
    ASSERT_TRUE(marker.wait());
    EXPECT_EQ(fires.load(), 3);
    EXPECT_TRUE(timer->isCancelled());
}

TEST(Timer, CancelledBeforeDueNeverFires) {
    SerialQueue queue;
    std::atomic<bool> fired{false};
    auto timer = Timer::oneShot(20ms, queue, [&] { fired = true; });
    timer->cancel();
    Signal marker;
    after(60ms, queue, [&] { marker.set(); });  // due after the cancelled timer would have been
    ASSERT_TRUE(marker.wait());
    EXPECT_FALSE(fired);
    EXPECT_FALSE(timer->start());
}

TEST(Timer, DestructionWaitsForARunningCallback) {
    SerialQueue queue;
    Signal started;
    std::atomic<bool> finished{false};
    auto timer = Timer::oneShot(0ms, queue, [&] {
        started.set();
        std::this_thread::sleep_for(50ms);
        finished = true;
    });
    ASSERT_TRUE(started.wait());
    timer.reset();
    EXPECT_TRUE(finished);
}

TEST(Timer, MayBeDestroyedFromItsOwnCallback) {
    SerialQueue queue;
    Signal done;
    std::unique_ptr<Timer> timer;
    timer = std::make_unique<Timer>(queue, 1ms, 1ms, [&] {
        timer.reset();
        done.set();
    });
    timer->start();
    ASSERT_TRUE(done.wait());
    queue.sync([] {});
    EXPECT_EQ(timer, nullptr);
}

TEST(Timer, CancelRacingWithFiresLeavesNoLateCallback) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(4);
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> fires{0};
        auto timer = Timer::repeating(100us, queue, [&] { ++fires; });
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(50 * (round % 7)));
            timer->cancel();
        });
        canceller.join();
        timer.reset();  // waits for a callback still running after cancel()
        const int seen = fires.load();
        queue.waitUntilAllOperationsAreFinished();  // fires already posted find it cancelled
        EXPECT_EQ(fires.load(), seen) << "round " << round;
    }
}

TEST(Timer, RepeatingTicksDoNotPileUpBehindASlowCallback) {
    SerialQueue queue;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> fires{0};
    Signal enough;
    OperationQueue pool;  // concurrent: only coalescing keeps fires from overlapping
    auto timer = Timer::repeating(100us, pool, [&] {
        if (inside.fetch_add(1) != 0) overlapped = true;
        std::this_thread::sleep_for(2ms);
        inside.fetch_sub(1);
        if (++fires == 5) enough.set();
    });
    ASSERT_TRUE(enough.wait());
    timer.reset();
    pool.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(overlapped);
}

TEST(Timer, QueueMayBeDestroyedRightAfterItsTimer) {
    for (int round = 0; round < 100; ++round) {
        auto queue = std::make_unique<SerialQueue>();
        auto timer = Timer::repeating(50us, *queue, [] {});
        std::this_thread::sleep_for(std::chrono::microseconds(20 * (round % 10)));
        timer.reset();
        queue.reset();  // the timer thread must be done with the queue by now
    }
}

TEST(Timer, EmptyCallbackDoesNotStart) {
    SerialQueue queue;
    Timer timer(queue, 1ms, 0ms, nullptr);
    EXPECT_FALSE(timer.start());
}

}  // namespace
