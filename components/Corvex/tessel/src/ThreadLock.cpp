#include "tessel/ThreadLock.h"

#include <cerrno>
#include <cstring>

#include "tessel/TesselLog.h"

namespace tessel {

ThreadLock::ThreadLock() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_lock, &attr);
    pthread_mutexattr_destroy(&attr);
}

ThreadLock::~ThreadLock() {
    // Only the owner can release a recursive mutex; for anyone else this fails harmlessly.
    pthread_mutex_unlock(&m_lock);
    pthread_mutex_destroy(&m_lock);
}

void ThreadLock::reportFailure(const char* what, int ret) {
    TesselError("fail to %s %p, ret=%d, errno=%s", what, static_cast<void*>(&m_lock), ret,
                strerror(ret));
}

void ThreadLock::ThreadOnce(pthread_once_t* onceControl, void (*callback)()) {
    pthread_once(onceControl, callback);
}

}  // namespace tessel
