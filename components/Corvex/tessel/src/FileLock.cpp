#include "tessel/FileLock.h"

#include <sys/file.h>

#include <cerrno>
#include <cstring>

#include "tessel/TesselLog.h"

namespace tessel {

FileLock::~FileLock() {
    if (m_sharedLockCount > 0 || m_exclusiveLockCount > 0) {
        m_sharedLockCount = 0;
        m_exclusiveLockCount = 0;
        platformUnLock(false);
    }
}

bool FileLock::lock(LockType lockType) { return doLock(lockType, true, nullptr); }

bool FileLock::try_lock(LockType lockType, bool* tryAgain) {
    return doLock(lockType, false, tryAgain);
}

bool FileLock::doLock(LockType lockType, bool wait, bool* tryAgain) {
    if (m_fd < 0) {
        return false;
    }
    if (lockType == SharedLockType) {
        // A shared lock never disturbs a lock already held.
        if (m_sharedLockCount > 0 || m_exclusiveLockCount > 0) {
            m_sharedLockCount++;
            return true;
        }
        if (!platformLock(SharedLockType, wait, false, tryAgain)) {
            return false;
        }
        m_sharedLockCount++;
        return true;
    }
    if (m_exclusiveLockCount > 0) {
        m_exclusiveLockCount++;
        return true;
    }
    if (!platformLock(ExclusiveLockType, wait, m_sharedLockCount > 0, tryAgain)) {
        return false;
    }
    m_exclusiveLockCount++;
    return true;
}

bool FileLock::unlock(LockType lockType) {
    if (m_fd < 0) {
        return false;
    }
    if (lockType == SharedLockType) {
        if (m_sharedLockCount == 0) {
            return false;
        }
        if (m_sharedLockCount > 1 || m_exclusiveLockCount > 0) {
            m_sharedLockCount--;
            return true;
        }
        if (!platformUnLock(false)) {
            return false;
        }
        m_sharedLockCount--;
        return true;
    }
    if (m_exclusiveLockCount == 0) {
        return false;
    }
    if (m_exclusiveLockCount > 1) {
        m_exclusiveLockCount--;
        return true;
    }
    if (!platformUnLock(m_sharedLockCount > 0)) {
        return false;
    }
    m_exclusiveLockCount--;
    return true;
}

void FileLock::destroyAndUnLock() {
    if (m_fd >= 0 && (m_sharedLockCount > 0 || m_exclusiveLockCount > 0)) {
        platformUnLock(false);
    }
    m_sharedLockCount = 0;
    m_exclusiveLockCount = 0;
    m_fd = -1;
}

bool FileLock::platformLock(LockType lockType, bool wait, bool unLockFirstIfNeeded,
                            bool* tryAgain) {
    const int operation = lockType == SharedLockType ? LOCK_SH : LOCK_EX;
    if (unLockFirstIfNeeded) {
        // Upgrading: two processes that both hold shared and both wait for exclusive would block
        // each other, so give the shared lock up unless the upgrade succeeds at once.
        if (flock(m_fd, operation | LOCK_NB) == 0) {
            return true;
        }
        if (flock(m_fd, LOCK_UN) != 0) {
            TesselError("fail to try unlock first fd=%d, ret=%d, error:%s", m_fd, -1,
                        strerror(errno));
        }
    }
    if (flock(m_fd, wait ? operation : operation | LOCK_NB) == 0) {
        return true;
    }
    const int error = errno;
    if (tryAgain != nullptr && error == EWOULDBLOCK) {
        *tryAgain = true;
    }
    if (wait) {
        TesselError("fail to lock fd=%d, ret=%d, error:%s", m_fd, -1, strerror(error));
    }
    if (unLockFirstIfNeeded && flock(m_fd, LOCK_SH) != 0) {
        TesselError("fail to recover shared-lock fd=%d, ret=%d, error:%s", m_fd, -1,
                    strerror(errno));
    }
    return false;
}

bool FileLock::platformUnLock(bool unLockToSharedLock) {
    if (flock(m_fd, unLockToSharedLock ? LOCK_SH : LOCK_UN) != 0) {
        TesselError("fail to unlock fd=%d, error:%d(%s)", m_fd, errno, strerror(errno));
        return false;
    }
    return true;
}

}  // namespace tessel
