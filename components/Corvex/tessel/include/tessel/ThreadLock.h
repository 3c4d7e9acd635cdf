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
    void lock();
    void unlock();
    bool try_lock();

    // Runs `callback` exactly once per process for `onceControl`.
    static void ThreadOnce(pthread_once_t* onceControl, void (*callback)());

  private:
    pthread_mutex_t m_lock;
};

}  // namespace tessel
