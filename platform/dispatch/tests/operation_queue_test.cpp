#include "qan/dispatch/operation_queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace {
using qan::dispatch::OperationQueue;
using namespace std::chrono_literals;

// Counts operations inside a section and remembers the most seen at once.
class Occupancy {
  public:
    void enter() {
        std::lock_guard lock(mutex_);
        peak_ = std::max(peak_, ++inside_);
        changed_.notify_all();
    }
    void leave() {
        std::lock_guard lock(mutex_);
        --inside_;
        changed_.notify_all();
    }
    // Waits (bounded, so a broken pool fails instead of hanging) until `n` have been inside at
    // once.
    bool waitFor(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return peak_ >= n; });
    }
    int peak() {
        std::lock_guard lock(mutex_);
        return peak_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int inside_ = 0;
    int peak_ = 0;
};

class OperationQueueLimit : public ::testing::TestWithParam<int> {};

TEST_P(OperationQueueLimit, RunsExactlyUpToTheLimitAtOnce) {
    const int limit = GetParam();
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(limit);
    ASSERT_EQ(queue.maxConcurrentOperationCount(), limit);
    Occupancy occupancy;
    std::atomic<int> reachedLimit{0};
    for (int i = 0; i < limit * 3; ++i) {
        ASSERT_TRUE(queue.addOperation([&] {
            occupancy.enter();
            if (occupancy.waitFor(limit)) ++reachedLimit;
            occupancy.leave();
        }));
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(occupancy.peak(), limit);
    EXPECT_GE(reachedLimit.load(), limit);  // the first batch met at the full limit
    EXPECT_EQ(queue.operationCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Limits, OperationQueueLimit, ::testing::Values(1, 2, 5));

TEST(OperationQueue, NonPositiveLimitMeansHardwareThreads) {
    OperationQueue queue;
    const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(queue.maxConcurrentOperationCount(), hardware);
    for (int n : {3, 0, 3, -1}) {
        queue.setMaxConcurrentOperationCount(n);
        EXPECT_EQ(queue.maxConcurrentOperationCount(), n < 1 ? hardware : n) << n;
    }
}

TEST(OperationQueue, SingleSlotRunsInOrder) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    std::vector<int> order;
    for (int i = 0; i < 200; ++i) queue.addOperation([&order, i] { order.push_back(i); });
    queue.waitUntilAllOperationsAreFinished();
    ASSERT_EQ(order.size(), 200u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(OperationQueue, WaitCoversOperationsAddedByOperations) {
    OperationQueue queue;
    std::atomic<int> done{0};
    for (int i = 0; i < 8; ++i) {
        queue.addOperation([&] {
            queue.addOperation([&] {
                std::this_thread::sleep_for(1ms);
                ++done;
            });
            ++done;
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(done.load(), 16);
}

TEST(OperationQueue, WaitFromInsideAnOperationDoesNotWaitForItself) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(2);
    std::atomic<bool> childDone{false};
    std::atomic<bool> sawChildDone{false};
    queue.addOperation([&] {
        queue.addOperation([&] { childDone = true; });
        queue.waitUntilAllOperationsAreFinished();
        sawChildDone = childDone.load();
    });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(sawChildDone);
}

TEST(OperationQueue, RaisingTheLimitStartsWaitingOperations) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    Occupancy occupancy;
    std::atomic<int> met{0};
    for (int i = 0; i < 3; ++i) {
        queue.addOperation([&] {
            occupancy.enter();
            if (occupancy.waitFor(3)) ++met;
            occupancy.leave();
        });
    }
    ASSERT_TRUE(occupancy.waitFor(1));
    queue.setMaxConcurrentOperationCount(3);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(met.load(), 3);
}

TEST(OperationQueue, DestructorRunsEveryAddedOperation) {
    std::atomic<int> done{0};
    {
        OperationQueue queue;
        queue.setMaxConcurrentOperationCount(2);
        for (int i = 0; i < 50; ++i) queue.addOperation([&] { ++done; });
    }
    EXPECT_EQ(done.load(), 50);
}

TEST(OperationQueue, RefusesEmptyOperation) {
    OperationQueue queue;
    EXPECT_FALSE(queue.addOperation(nullptr));
}

}  // namespace
