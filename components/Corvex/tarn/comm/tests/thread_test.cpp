#include "tarn/comm/thread.h"

#include <atomic>
#include <chrono>
#include <errno.h>
#include <future>
#include <memory>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "capture_appender.h"

namespace {

using tarn::comm::testing::CaptureTest;
using tarn::comm::testing::TakeReports;

class ThreadTest : public CaptureTest {};

TEST_F(ThreadTest, RunsAgainAfterItEnded) {
    std::atomic<int> runs{0};
    Thread thread([&] { ++runs; });
    for (int i = 1; i <= 3; ++i) {
        bool started = false;
        ASSERT_EQ(thread.start(&started), 0);
        EXPECT_TRUE(started);
        EXPECT_EQ(thread.join(), 0);
        EXPECT_EQ(runs.load(), i);
    }
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ThreadTest, StartWhileRunningChangesNothing) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> runs{0};
    Thread thread([&] {
        ++runs;
        released.wait();
    });
    ASSERT_EQ(thread.start(), 0);
    bool started = true;
    EXPECT_EQ(thread.start(&started), 0);
    EXPECT_FALSE(started);
    release.set_value();
    EXPECT_EQ(thread.join(), 0);
    EXPECT_EQ(runs.load(), 1);
    // Joining an ended thread again is reported and answers 0.
    EXPECT_EQ(thread.join(), 0);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"[ASSERT(!runable_ref_->isjoined)]"});
}

TEST_F(ThreadTest, JoinFromInsideIsADeadlock) {
    Thread* self = nullptr;
    std::atomic<int> result{-1};
    Thread thread([&] { result = self->join(); });
    self = &thread;
    ASSERT_EQ(thread.start(), 0);
    EXPECT_EQ(thread.join(), 0);
    EXPECT_EQ(result.load(), EDEADLK);
}

TEST_F(ThreadTest, SystemNameIsTheBaseNameAndTheThreadId) {
    struct Case {
        const char* base;
        std::string (*expected)(long tid);
    };
    const Case cases[] = {
        {nullptr, [](long tid) { return " *" + std::to_string(tid); }},
        {"flush", [](long tid) { return ("flush *" + std::to_string(tid)).substr(0, 15); }},
    };
    for (const Case& c : cases) {
        std::string name;
        long tid = 0;
        Thread thread(
            [&] {
                char buffer[32] = {0};
                pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
                name = buffer;
                tid = syscall(SYS_gettid);
            },
            c.base);
        ASSERT_EQ(thread.start(), 0);
        ASSERT_EQ(thread.join(), 0);
        EXPECT_EQ(name, c.expected(tid));
    }
}

TEST_F(ThreadTest, DelayedStartRunsAfterTheHandleIsGone) {
    // Shared, so a body that runs after a failed wait still finds its promise.
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> done = ran->get_future();
    {
        Thread([ran] { ran->set_value(); }).start_after(20);
    }
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the delayed body never ran";

    std::atomic<bool> joined_body{false};
    Thread delayed([&] { joined_body = true; });
    ASSERT_EQ(delayed.start_after(10), 0);
    EXPECT_EQ(delayed.join(), 0);
    EXPECT_TRUE(joined_body.load());
}

TEST_F(ThreadTest, MisuseIsRefusedAndReported) {
    Thread empty(nullptr);
    EXPECT_EQ(empty.start(), EINVAL);
    EXPECT_EQ(empty.start_after(10), EINVAL);
    EXPECT_EQ(empty.join(), 0);

    Thread outside([] {}, nullptr, true);
    EXPECT_EQ(outside.join(), EINVAL);

    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"[ASSERT(runable_ref_->target)]",
                                                       "[ASSERT(runable_ref_->target)]",
                                                       "[ASSERT(!outside_join_)]"}));
}

}  // namespace
