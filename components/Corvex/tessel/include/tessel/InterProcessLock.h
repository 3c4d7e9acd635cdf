#pragma once
// One lock type of a FileLock, switchable off: a store that is not shared between processes
// keeps its process locks disabled.
//
//   tessel::InterProcessLock exclusive(&fileLock, tessel::ExclusiveLockType);
//   exclusive.m_enable = isMultiProcess;
//   tessel::ScopedLock guard(&exclusive);

#include "tessel/FileLock.h"

namespace tessel {

class InterProcessLock {
  public:
    InterProcessLock(FileLock* fileLock, LockType lockType)
        : m_fileLock(fileLock), m_lockType(lockType) {}

    void lock() {
        if (m_enable) m_fileLock->lock(m_lockType);
    }
    // False when disabled.
    bool try_lock(bool* tryAgain = nullptr) {
        return m_enable ? m_fileLock->try_lock(m_lockType, tryAgain) : false;
    }
    void unlock() {
        if (m_enable) m_fileLock->unlock(m_lockType);
    }

    FileLock* m_fileLock;
    LockType m_lockType;
    bool m_enable = true;
};

}  // namespace tessel
