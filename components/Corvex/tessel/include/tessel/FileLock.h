#pragma once
// A counted advisory whole-file lock (flock) on one descriptor. Shared and exclusive locks nest;
// only the first lock and the last unlock of each kind reach the system. Holding a shared lock
// and locking exclusive upgrades; the last exclusive unlock then downgrades back to shared.
// Not thread-safe: the store guards it with its thread lock.
//
//   tessel::FileLock lock(fd);
//   lock.lock(tessel::SharedLockType);
//   lock.lock(tessel::ExclusiveLockType);    // upgrade
//   lock.unlock(tessel::ExclusiveLockType);  // back to shared
//   lock.unlock(tessel::SharedLockType);     // released

#include <cstddef>
#include <cstdint>

namespace tessel {

enum LockType : int {
    SharedLockType = 0,
    ExclusiveLockType = 1,
};

class FileLock {
  public:
    // A negative descriptor makes every operation a failing no-op.
    explicit FileLock(int fd) : m_fd(fd) {}
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    bool lock(LockType lockType);
    // `tryAgain` is set when someone else holds the lock.
    bool try_lock(LockType lockType, bool* tryAgain = nullptr);
    bool unlock(LockType lockType);
    // Releases the system lock and forgets both counts; later operations do nothing. Used
    // before the descriptor is closed.
    void destroyAndUnLock();

    int getFd() const { return m_fd; }
    size_t sharedLockCount() const { return m_sharedLockCount; }
    size_t exclusiveLockCount() const { return m_exclusiveLockCount; }

  private:
    bool doLock(LockType lockType, bool wait, bool* tryAgain);
    bool platformLock(LockType lockType, bool wait, bool unLockFirstIfNeeded, bool* tryAgain);
    bool platformUnLock(bool unLockToSharedLock);

    int m_fd;
    size_t m_sharedLockCount = 0;
    size_t m_exclusiveLockCount = 0;
};

}  // namespace tessel
