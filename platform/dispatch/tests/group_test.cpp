#include "qan/dispatch/group.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/operation_queue.h"
#include "qan/dispatch/serial_queue.h"

namespace {
using namespace std::chrono_literals;
using qan::dispatch::Group;
using qan::dispatch::OperationQueue;
using qan::dispatch::SerialQueue;

// A queue that refuses every task, like one being destroyed.
class ClosedQueue final : public qan::dispatch::Queue {
  public:
    bool async(qan::dispatch::Task) override { return false; }
    bool isCurrent() const override { return false; }
};

// Holds tasks until the test lets them go, so a group can be seen half done.
class Gate {
  public:
    void wait() { opened_.wait(); }
    void open() { promise_.set_value(); }

  private:
    std::promise<void> promise_;
    std::shared_future<void> opened_ = promise_.get_future().share();
};

TEST(Group, NotifyRunsOnceAfterEveryTaskHasFinished) {
    OperationQueue workers;
    workers.setMaxConcurrentOperationCount(4);
    Group group;
    Gate gate;
    std::atomic<int> finished{0};
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(qan::dispatch::async(group, workers, [&] {
            gate.wait();
            ++finished;
        }));
    }
    std::promise<int> seenAtNotify;
    group.notify(workers, [&] { seenAtNotify.set_value(finished.load()); });
    EXPECT_FALSE(group.wait(1ms));  // held at the gate, so the group cannot be empty yet

    gate.open();
    EXPECT_EQ(seenAtNotify.get_future().get(), 8);
    EXPECT_TRUE(group.wait(0ms));
    workers.waitUntilAllOperationsAreFinished();
}

TEST(Group, NotifyOnAnEmptyGroupPostsAtOnceAndEachEmptyingFiresOnlyNewWaiters) {
    Group group;
    std::vector<std::string> runs;
    group.notify(qan::dispatch::mainQueue(), [&] { runs.push_back("empty"); });
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_EQ(runs, std::vector<std::string>{"empty"});

    group.enter();
    group.notify(qan::dispatch::mainQueue(), [&] { runs.push_back("first"); });
    EXPECT_TRUE(group.leave());
    group.enter();
    group.notify(qan::dispatch::mainQueue(), [&] { runs.push_back("second"); });
    EXPECT_TRUE(group.leave());
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_EQ(runs, (std::vector<std::string>{"empty", "first", "second"}));
}

TEST(Group, UnmatchedLeaveIsRefusedAndKeepsTheCount) {
    Group group;
    EXPECT_FALSE(group.leave());
    group.enter();
    EXPECT_FALSE(group.wait(0ms));
    EXPECT_TRUE(group.leave());
    EXPECT_FALSE(group.leave());
    EXPECT_TRUE(group.wait(0ms));
    group.enter();  // a refused leave must not have let the count go below zero
    EXPECT_FALSE(group.wait(0ms));
    EXPECT_TRUE(group.leave());
}

TEST(Group, TaskThatThrowsStillLeaves) {
    SerialQueue queue("group.throw");
    Group group;
    ASSERT_TRUE(qan::dispatch::async(group, queue, [] { throw std::runtime_error("boom"); }));
    group.wait();
    EXPECT_TRUE(group.wait(0ms));
}

TEST(Group, RefusedTaskLeavesTheGroupAsItWas) {
    ClosedQueue closed;
    Group group;
    std::atomic<int> notified{0};
    EXPECT_FALSE(qan::dispatch::async(group, closed, [] {}));
    EXPECT_FALSE(qan::dispatch::async(group, qan::dispatch::mainQueue(), nullptr));
    EXPECT_TRUE(group.wait(0ms));

    group.enter();
    group.notify(qan::dispatch::mainQueue(), [&] { ++notified; });
    EXPECT_FALSE(qan::dispatch::async(group, closed, [] {}));
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_EQ(notified.load(), 0);  // still one member: the refusal must not empty the group
    EXPECT_TRUE(group.leave());
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_EQ(notified.load(), 1);
}

TEST(Group, WaitWithAHugeTimeoutDoesNotOverflow) {
    for (const auto timeout : {qan::dispatch::Duration::max(), qan::dispatch::Duration(10s)}) {
        SerialQueue queue("group.wait");
        Group group;
        Gate gate;
        ASSERT_TRUE(qan::dispatch::async(group, queue, [&] { gate.wait(); }));
        gate.open();
        EXPECT_TRUE(group.wait(timeout)) << timeout.count();
    }
}

TEST(Group, OutlivedByItsTasks) {
    SerialQueue queue("group.outlived");
    Gate gate;
    std::promise<void> ran;
    {
        Group group;
        ASSERT_TRUE(qan::dispatch::async(group, queue, [&] {
            gate.wait();
            ran.set_value();
        }));
    }
    gate.open();
    ran.get_future().wait();
    queue.sync([] {});
}

}  // namespace
