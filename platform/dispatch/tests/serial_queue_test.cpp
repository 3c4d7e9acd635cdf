#include "qan/dispatch/serial_queue.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {
using qan::dispatch::SerialQueue;

TEST(SerialQueue, RunsTasksOneAtATimeInSubmissionOrder) {
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 500;
    std::vector<std::vector<int>> seen(kProducers);
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::thread::id worker;
    std::atomic<bool> otherThread{false};
    {
        SerialQueue queue("test");
        queue.sync([&] { worker = std::this_thread::get_id(); });
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p) {
            producers.emplace_back([&, p] {
                for (int i = 0; i < kPerProducer; ++i) {
                    queue.async([&, p, i] {
                        if (inside.fetch_add(1) != 0) overlapped = true;
                        if (std::this_thread::get_id() != worker) otherThread = true;
                        seen[p].push_back(i);  // only ever touched from the queue's thread
                        inside.fetch_sub(1);
                    });
                }
            });
        }
        for (auto& t : producers) t.join();
    }  // the destructor drains
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(otherThread);
    for (const auto& order : seen) {
        ASSERT_EQ(order.size(), static_cast<std::size_t>(kPerProducer));
        for (int i = 0; i < kPerProducer; ++i) EXPECT_EQ(order[i], i);
    }
}

TEST(SerialQueue, SyncWaitsForItsTaskAndEverythingBefore) {
    SerialQueue queue;
    std::vector<int> order;
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    queue.async([&] {
        std::unique_lock lock(mutex);  // keeps the queue busy until the test opens the gate
        opened.wait(lock, [&] { return open; });
        order.push_back(1);
    });
    std::thread opener([&] {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    });
    queue.sync([&] { order.push_back(2); });
    opener.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(SerialQueue, SyncFromItsOwnTaskRunsInPlace) {
    SerialQueue queue;
    bool innerRan = false;
    bool wasCurrent = false;
    queue.sync([&] {
        queue.sync([&] { innerRan = true; });
        wasCurrent = queue.isCurrent();
    });
    EXPECT_TRUE(innerRan);
    EXPECT_TRUE(wasCurrent);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, ThrowingTaskDoesNotStopTheQueue) {
    SerialQueue queue;
    queue.async([] { throw std::runtime_error("boom"); });
    bool ran = false;
    queue.sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(SerialQueue, RefusesEmptyTask) {
    SerialQueue queue;
    EXPECT_FALSE(queue.async(nullptr));
}

TEST(SerialQueue, TasksAddedWhileDrainingStillRun) {
    auto ran = std::make_shared<std::atomic<int>>(0);
    {
        SerialQueue queue;
        queue.async([&queue, ran] {
            ++*ran;
            queue.async([ran] { ++*ran; });
        });
    }
    EXPECT_EQ(*ran, 2);
}

}  // namespace
