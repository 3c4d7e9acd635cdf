#pragma once
// Holds a Mutex or SpinLock for a scope.
//
//   Mutex mutex;
//   {
//       ScopedLock lock(mutex);
//       ...
//   }  // released here when still held

#include "tarn/comm/mutex.h"
#include "tarn/comm/relogger_assert.h"
#include "tarn/comm/spinlock.h"

template <typename T>
class BaseScopedLock {
  public:
    explicit BaseScopedLock(T& lock, bool initially_lock = true) : lock_(lock) {
        if (initially_lock) this->lock();
    }
    ~BaseScopedLock() {
        if (islocked_) unlock();
    }
    BaseScopedLock(const BaseScopedLock&) = delete;
    BaseScopedLock& operator=(const BaseScopedLock&) = delete;

    bool islocked() const { return islocked_; }

    void lock() {
        if (lock_.lock()) {
            islocked_ = true;
        } else {
            TARN_REPORT("islocked_");
        }
    }

    void unlock() {
        if (!islocked_) {
            TARN_REPORT("islocked_");
            return;
        }
        lock_.unlock();
        islocked_ = false;
    }

    T& internal() { return lock_; }

  private:
    T& lock_;
    bool islocked_ = false;
};

using ScopedLock = BaseScopedLock<Mutex>;
using ScopedSpinLock = BaseScopedLock<SpinLock>;
