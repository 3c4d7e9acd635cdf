#include "tarn/comm/mutex.h"

#include <errno.h>

#include "system_error_report.h"
#include "tarn/comm/relogger_assert.h"

Mutex::Mutex(bool recursive) : magic_(reinterpret_cast<uintptr_t>(this)) {
    int ret = pthread_mutexattr_init(&attr_);
    if (ret != 0) TARN_REPORT_ERRNO(ret, ENOMEM);
    ret = pthread_mutexattr_settype(&attr_,
                                    recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_ERRORCHECK);
    if (ret != 0) TARN_REPORT_ERRNO(ret, EINVAL);
    ret = pthread_mutex_init(&mutex_, &attr_);
    if (ret != 0) TARN_REPORT_ERRNO(ret, EAGAIN, ENOMEM, EPERM, EBUSY, EINVAL);
}

Mutex::~Mutex() {
    magic_ = 0;
    int ret = pthread_mutex_destroy(&mutex_);
    if (ret != 0) TARN_REPORT_ERRNO(ret, EBUSY, EINVAL);
    ret = pthread_mutexattr_destroy(&attr_);
    if (ret != 0) TARN_REPORT_ERRNO(ret, EINVAL);
}

bool Mutex::IsValid() const { return reinterpret_cast<uintptr_t>(this) == magic_ && 0 != magic_; }

bool Mutex::lock() {
    if (!IsValid()) {
        ReportBadMagic(__func__);
        return false;
    }
    int ret = pthread_mutex_lock(&mutex_);
    if (ret != 0) {
        TARN_REPORT_ERRNO(ret, EDEADLK, EINVAL, EAGAIN);
        return false;
    }
    owner_.store(pthread_self());
    ++depth_;
    return true;
}

bool Mutex::unlock() {
    if (!IsValid()) ReportBadMagic(__func__);
    const bool owner = pthread_equal(owner_.load(), pthread_self());
    if (owner && --depth_ == 0) owner_.store(0);
    int ret = pthread_mutex_unlock(&mutex_);
    if (ret != 0) {
        TARN_REPORT_ERRNO(ret, EPERM, EINVAL, EAGAIN);
        return false;
    }
    return true;
}

bool Mutex::islocked() {
    if (!IsValid()) TARN_REPORT("reinterpret_cast<uintptr_t>(this) == magic_");
    if (pthread_equal(owner_.load(), pthread_self())) return true;
    int ret = pthread_mutex_trylock(&mutex_);
    if (ret != 0) return true;
    pthread_mutex_unlock(&mutex_);
    return false;
}

int Mutex::WaitOn(pthread_cond_t& cond, const struct timespec& deadline) {
    const bool owner = pthread_equal(owner_.load(), pthread_self());
    const int depth = depth_;
    if (owner) {
        depth_ = 0;
        owner_.store(0);
    }
    int ret = pthread_cond_timedwait(&cond, &mutex_, &deadline);
    if (owner) {
        owner_.store(pthread_self());
        depth_ = depth;
    }
    return ret;
}

void Mutex::ReportBadMagic(const char* operation) const {
    __ASSERT2(__FILE__, __LINE__, operation,
              "reinterpret_cast<uintptr_t>(this) == magic_ && 0 != magic_", "this:%p != mageic:%p",
              static_cast<const void*>(this), reinterpret_cast<void*>(magic_));
}
