#pragma once
// Locks on creation and unlocks on destruction; a null lock does nothing.
//
//   tessel::ScopedLock guard(&threadLock);

namespace tessel {

template <typename Lock>
class ScopedLock {
  public:
    explicit ScopedLock(Lock* lock) : m_lock(lock) {
        if (m_lock) m_lock->lock();
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    ~ScopedLock() {
        if (m_lock) m_lock->unlock();
    }

  private:
    Lock* m_lock;
};

}  // namespace tessel
