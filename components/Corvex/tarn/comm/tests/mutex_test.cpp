#include "tarn/comm/mutex.h"

#include <atomic>
#include <errno.h>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "capture_appender.h"
#include "tarn/comm/condition.h"
#include "tarn/comm/scoped_lock.h"
#include "tarn/comm/spinlock.h"

namespace {

using tarn::comm::testing::CaptureTest;
using tarn::comm::testing::TakeReports;

bool LockedSeenFromAnotherThread(Mutex& mutex) {
    bool locked = false;
    std::thread other([&] { locked = mutex.islocked(); });
    other.join();
    return locked;
}

class MutexTest : public CaptureTest {};

TEST_F(MutexTest, ErrorCheckingMutexRefusesARelock) {
    Mutex mutex;
    EXPECT_FALSE(mutex.islocked());
    ASSERT_TRUE(mutex.lock());
    EXPECT_FALSE(mutex.lock());
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"[ASSERT(0 == EDEADLK)]"});
    EXPECT_TRUE(mutex.islocked());
    EXPECT_TRUE(LockedSeenFromAnotherThread(mutex));
    EXPECT_TRUE(mutex.unlock());
    EXPECT_FALSE(mutex.islocked());
    EXPECT_FALSE(mutex.unlock());
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"[ASSERT(0 == EPERM)]"});
}

TEST_F(MutexTest, RecursiveMutexIsHeldUntilTheLastUnlock) {
    Mutex mutex(true);
    ASSERT_TRUE(mutex.lock());
    ASSERT_TRUE(mutex.lock());
    EXPECT_TRUE(mutex.islocked());
    EXPECT_TRUE(mutex.unlock());
    EXPECT_TRUE(mutex.islocked());
    EXPECT_TRUE(LockedSeenFromAnotherThread(mutex));
    EXPECT_TRUE(mutex.unlock());
    EXPECT_FALSE(mutex.islocked());
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(MutexTest, ScopedLockReleasesOnceAndReportsMisuse) {
    Mutex mutex;
    {
        ScopedLock lock(mutex);
        EXPECT_TRUE(lock.islocked());
        lock.unlock();
        lock.unlock();
        EXPECT_FALSE(mutex.islocked());
        lock.lock();
        EXPECT_TRUE(mutex.islocked());
    }
    EXPECT_FALSE(mutex.islocked());
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"[ASSERT(islocked_)]"});
}

TEST_F(MutexTest, SpinLockExcludesOtherThreads) {
    SpinLock spin;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                ScopedSpinLock lock(spin);
                ++counter;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counter, 40000);
}

TEST_F(MutexTest, ConditionWakesWaitersOrTimesOut) {
    Mutex mutex;
    Condition condition;
    {
        ScopedLock lock(mutex);
        EXPECT_EQ(condition.wait(lock, 10), ETIMEDOUT);
    }

    bool ready = false;
    std::atomic<int> woken{-1};
    std::thread waiter([&] {
        ScopedLock lock(mutex);
        int ret = 0;
        // Bounded, so a lost wake-up fails the test instead of hanging it.
        while (!ready && ret == 0) ret = condition.wait(lock, 20000);
        woken = ret;
    });
    {
        ScopedLock lock(mutex);
        ready = true;
        condition.notifyAll();
    }
    waiter.join();
    EXPECT_EQ(woken.load(), 0) << "the waiter was not woken";
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(MutexTest, WaitWithoutTheLockIsReported) {
    Mutex mutex;
    Condition condition;
    ScopedLock lock(mutex, false);
    EXPECT_EQ(condition.wait(lock, 10), EPERM);
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"[ASSERT(lock.internal().islocked())]",
                                                       "[ASSERT(0 == EPERM)]1"}));
}

}  // namespace
