#pragma once
// A system mutex: error-checking (relocking from the owner fails instead of hanging) or
// recursive. Every failure is reported through the assertion channel.
//
//   Mutex mutex;
//   ScopedLock lock(mutex);

#include <atomic>
#include <pthread.h>
#include <stdint.h>
#include <time.h>

class Mutex {
  public:
    explicit Mutex(bool recursive = false);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    bool lock();
    bool unlock();
    bool islocked();

    pthread_mutex_t& internal() { return mutex_; }
    // False once the mutex is destroyed.
    bool IsValid() const;

  private:
    friend class Condition;
    // Waits on cond with this mutex held by the caller, releasing it meanwhile.
    int WaitOn(pthread_cond_t& cond, const struct timespec& deadline);
    void ReportBadMagic(const char* operation) const;

    // Holds this object's address while alive and 0 after destruction, so a use after
    // destruction is reported instead of touching a destroyed system mutex.
    uintptr_t magic_;
    pthread_mutex_t mutex_;
    pthread_mutexattr_t attr_;
    // The owning thread and its lock depth (written only by the owner), so islocked() also sees
    // a recursive mutex held by the calling thread.
    std::atomic<pthread_t> owner_{0};
    int depth_ = 0;
};
