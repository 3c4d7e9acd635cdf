#pragma once
// A condition variable, always waited on with its lock held.
//
//   Mutex mutex;
//   Condition wake;
//   ScopedLock lock(mutex);
//   int ret = wake.wait(lock, 1000);  // 0 when woken, ETIMEDOUT at the deadline

#include <pthread.h>

#include "tarn/comm/mutex.h"
#include "tarn/comm/scoped_lock.h"

class Condition {
  public:
    Condition();
    ~Condition();
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    int wait(ScopedLock& lock, long millis);
    void notifyAll();

  private:
    pthread_cond_t cond_;
    Mutex mutex_;  // the condition's own lock, used by delayed thread starts
    friend class Thread;
};
