#pragma once
// A recursive mutex: the thread that holds it may take it again.
//
//   tessel::ThreadLock lock;
//   tessel::ScopedLock guard(&lock);
//   tessel::ThreadLock::ThreadOnce(&onceControl, initialise);

#include <pthread.h>

namespace tessel {

class ThreadLock {
  public:
    ThreadLock();
    ThreadLock(const ThreadLock&) = delete;
    ThreadLock& operator=(const ThreadLock&) = delete;
    ~ThreadLock();

    void initialize() {}
    // Inline: every read of a store takes and releases the lock once.
    void lock() {
        if (const int ret = pthread_mutex_lock(&m_lock); ret != 0) {
            reportFailure("lock", ret);
        }
    }
    void unlock() {
        if (const int ret = pthread_mutex_unlock(&m_lock); ret != 0) {
            reportFailure("unlock", ret);
        }
    }
    bool try_lock() { return pthread_mutex_trylock(&m_lock) == 0; }

    // Runs `callback` exactly once per process for `onceControl`.
    static void ThreadOnce(pthread_once_t* onceControl, void (*callback)());

  private:
    [[gnu::cold]] void reportFailure(const char* what, int ret);

    pthread_mutex_t m_lock;
};

}  // namespace tessel
