#include "tessel/FileLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "qan/testsupport/test_root.h"
#include "tessel/InterProcessLock.h"
#include "tessel/ScopedLock.h"
#include "tessel/ThreadLock.h"

namespace tessel {
namespace {

// flock locks belong to an open file description, so a second open() of the same file competes
// like another process would.
class TesselFileLock : public ::testing::Test {
  protected:
    void SetUp() override {
        path = (root.path() / "lockfile").string();
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        probeFD = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_GE(probeFD, 0);
    }
    void TearDown() override {
        ::close(fd);
        ::close(probeFD);
    }

    // What another holder could take right now.
    bool otherCanTake(LockType type) {
        FileLock probe(probeFD);
        bool tryAgain = false;
        const bool taken = probe.try_lock(type, &tryAgain);
        if (taken) {
            probe.unlock(type);
        } else {
            EXPECT_TRUE(tryAgain) << "a refused try lock reports would-block";
        }
        return taken;
    }

    qan::testsupport::TestRoot root;
    std::string path;
    int fd = -1;
    int probeFD = -1;
};

TEST_F(TesselFileLock, CountsNestAndOnlyEdgesReachTheSystem) {
    enum Op { Lock, Unlock };
    struct Step {
        Op op;
        LockType type;
        bool result;
        size_t shared;
        size_t exclusive;
        bool otherShared;
        bool otherExclusive;
    };
    const Step steps[] = {
        {Unlock, SharedLockType, false, 0, 0, true, true},  // not held: no system call
        {Lock, SharedLockType, true, 1, 0, true, false},
        {Lock, SharedLockType, true, 2, 0, true, false},
        {Lock, ExclusiveLockType, true, 2, 1, false, false},  // upgrade
        {Lock, ExclusiveLockType, true, 2, 2, false, false},
        {Lock, SharedLockType, true, 3, 2, false, false},  // never disturbs the held lock
        {Unlock, ExclusiveLockType, true, 3, 1, false, false},
        {Unlock, SharedLockType, true, 2, 1, false, false},
        {Unlock, ExclusiveLockType, true, 2, 0, true, false},  // downgraded to shared
        {Unlock, ExclusiveLockType, false, 2, 0, true, false},
        {Unlock, SharedLockType, true, 1, 0, true, false},
        {Unlock, SharedLockType, true, 0, 0, true, true},  // released
        {Lock, ExclusiveLockType, true, 0, 1, false, false},
        {Unlock, ExclusiveLockType, true, 0, 0, true, true},
    };
    FileLock lock(fd);
    int index = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(index++);
        const bool result = s.op == Lock ? lock.lock(s.type) : lock.unlock(s.type);
        EXPECT_EQ(result, s.result);
        EXPECT_EQ(lock.sharedLockCount(), s.shared);
        EXPECT_EQ(lock.exclusiveLockCount(), s.exclusive);
        EXPECT_EQ(otherCanTake(SharedLockType), s.otherShared);
        EXPECT_EQ(otherCanTake(ExclusiveLockType), s.otherExclusive);
    }
}

TEST_F(TesselFileLock, NegativeDescriptorAndDestroyMakeEverythingANoOp) {
    FileLock none(-1);
    EXPECT_FALSE(none.lock(SharedLockType));
    EXPECT_FALSE(none.try_lock(ExclusiveLockType));
    EXPECT_FALSE(none.unlock(SharedLockType));

    FileLock lock(fd);
    ASSERT_TRUE(lock.lock(ExclusiveLockType));
    lock.destroyAndUnLock();
    EXPECT_TRUE(otherCanTake(ExclusiveLockType));
    EXPECT_FALSE(lock.unlock(ExclusiveLockType));
    EXPECT_EQ(lock.getFd(), -1);
}

TEST_F(TesselFileLock, DestructionReleasesAHeldLock) {
    {
        FileLock lock(fd);
        ASSERT_TRUE(lock.lock(SharedLockType));
        ASSERT_TRUE(lock.lock(SharedLockType));
        EXPECT_FALSE(otherCanTake(ExclusiveLockType));
    }
    EXPECT_TRUE(otherCanTake(ExclusiveLockType));
}

TEST_F(TesselFileLock, TryLockUpgradeFailsBackToShared) {
    FileLock mine(fd);
    FileLock other(probeFD);
    ASSERT_TRUE(mine.lock(SharedLockType));
    ASSERT_TRUE(other.lock(SharedLockType));
    bool tryAgain = false;
    EXPECT_FALSE(mine.try_lock(ExclusiveLockType, &tryAgain));
    EXPECT_TRUE(tryAgain);
    EXPECT_EQ(mine.sharedLockCount(), 1u);
    EXPECT_EQ(mine.exclusiveLockCount(), 0u);
    other.unlock(SharedLockType);
    // The shared lock was taken back after the failed upgrade.
    bool otherTryAgain = false;
    EXPECT_FALSE(other.try_lock(ExclusiveLockType, &otherTryAgain));
    EXPECT_TRUE(mine.try_lock(ExclusiveLockType));
}

TEST_F(TesselFileLock, ExclusiveBlocksAnotherThreadUntilReleased) {
    FileLock mine(fd);
    ASSERT_TRUE(mine.lock(ExclusiveLockType));
    std::atomic<bool> acquired{false};
    std::atomic<bool> tried{false};
    bool refusedWhileHeld = false;
    std::thread waiter([&] {
        FileLock theirs(probeFD);
        refusedWhileHeld = !theirs.try_lock(SharedLockType);
        tried = true;
        acquired = theirs.lock(SharedLockType);  // blocks until the owner unlocks
        theirs.unlock(SharedLockType);
    });
    while (!tried) std::this_thread::yield();
    EXPECT_TRUE(refusedWhileHeld);
    // The waiter cannot get past its blocking lock until this thread releases.
    EXPECT_FALSE(acquired);
    mine.unlock(ExclusiveLockType);
    waiter.join();
    EXPECT_TRUE(acquired);
}

// Runs `body` in a child process and answers its exit code.
template <typename Body>
int inChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(TesselFileLock, OtherProcessesSeeTheSystemLock) {
    enum { Taken = 0, WouldBlock = 1, Failed = 2 };
    auto childTries = [this](LockType type) {
        return inChild([this, type] {
            const int childFD = ::open(path.c_str(), O_RDWR);
            FileLock lock(childFD);
            bool tryAgain = false;
            if (lock.try_lock(type, &tryAgain)) return static_cast<int>(Taken);
            return tryAgain ? static_cast<int>(WouldBlock) : static_cast<int>(Failed);
        });
    };
    FileLock lock(fd);
    struct Step {
        bool lockIt;
        LockType type;
        int childShared;
        int childExclusive;
    };
    const Step steps[] = {
        {true, SharedLockType, Taken, WouldBlock},
        {true, ExclusiveLockType, WouldBlock, WouldBlock},
        {false, ExclusiveLockType, Taken, WouldBlock},
        {false, SharedLockType, Taken, Taken},
    };
    int index = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(index++);
        ASSERT_TRUE(s.lockIt ? lock.lock(s.type) : lock.unlock(s.type));
        EXPECT_EQ(childTries(SharedLockType), s.childShared);
        EXPECT_EQ(childTries(ExclusiveLockType), s.childExclusive);
    }
}

TEST_F(TesselFileLock, ProcessWaitsForTheWriterAndThenWrites) {
    // The child blocks on the exclusive lock the parent holds, then appends its mark.
    FileLock lock(fd);
    ASSERT_TRUE(lock.lock(ExclusiveLockType));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(ready[0]);
        const int childFD = ::open(path.c_str(), O_RDWR | O_APPEND);
        FileLock childLock(childFD);
        const bool refused = !childLock.try_lock(ExclusiveLockType);
        ssize_t unused = ::write(ready[1], refused ? "r" : "t", 1);
        const bool locked = childLock.lock(ExclusiveLockType);
        unused = ::write(childFD, "child", 5);
        (void)unused;
        _exit(locked ? 0 : 1);
    }
    ::close(ready[1]);
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(signal, 'r') << "the child could not take the lock while the parent held it";
    ASSERT_EQ(::write(fd, "parent", 6), 6);
    lock.unlock(ExclusiveLockType);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    char content[16] = {};
    ASSERT_EQ(pread(fd, content, sizeof(content), 0), 11);
    EXPECT_STREQ(content, "parentchild");
}

TEST_F(TesselFileLock, InterProcessLockForwardsOnlyWhileEnabled) {
    FileLock fileLock(fd);
    InterProcessLock exclusive(&fileLock, ExclusiveLockType);
    exclusive.m_enable = false;
    exclusive.lock();
    EXPECT_EQ(fileLock.exclusiveLockCount(), 0u);
    EXPECT_FALSE(exclusive.try_lock());
    exclusive.m_enable = true;
    {
        ScopedLock<InterProcessLock> guard(&exclusive);
        EXPECT_EQ(fileLock.exclusiveLockCount(), 1u);
        EXPECT_FALSE(otherCanTake(SharedLockType));
    }
    EXPECT_EQ(fileLock.exclusiveLockCount(), 0u);
    EXPECT_TRUE(exclusive.try_lock());
    exclusive.unlock();
    EXPECT_TRUE(otherCanTake(ExclusiveLockType));
}

TEST(TesselThreadLock, IsRecursiveAndExcludesOtherThreads) {
    ThreadLock lock;
    lock.lock();
    {
        ScopedLock<ThreadLock> again(&lock);  // same thread: no deadlock
        EXPECT_TRUE(lock.try_lock());
        lock.unlock();
    }
    bool otherGotIt = true;
    std::thread other([&] { otherGotIt = lock.try_lock(); });
    other.join();
    EXPECT_FALSE(otherGotIt);
    lock.unlock();
    std::thread later([&] {
        otherGotIt = lock.try_lock();
        if (otherGotIt) lock.unlock();
    });
    later.join();
    EXPECT_TRUE(otherGotIt);
    ScopedLock<ThreadLock> none(nullptr);
}

TEST(TesselThreadLock, OnceRunsExactlyOnce) {
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    static std::atomic<int> runs{0};
    std::thread threads[4];
    for (auto& t : threads) {
        t = std::thread([] { ThreadLock::ThreadOnce(&once, [] { runs++; }); });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(runs.load(), 1);
}

}  // namespace
}  // namespace tessel
