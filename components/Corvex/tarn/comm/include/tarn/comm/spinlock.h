#pragma once
// A busy-waiting lock for critical sections of a few stores.
//
//   SpinLock spin;
//   ScopedSpinLock lock(spin);

#include <atomic>

class SpinLock {
  public:
    SpinLock() = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    bool lock();
    bool unlock();

  private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};
