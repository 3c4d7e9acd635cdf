#include "tarn/comm/condition.h"

#include <errno.h>
#include <time.h>

#include "system_error_report.h"
#include "tarn/comm/relogger_assert.h"

Condition::Condition() {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Deadlines on the monotonic clock do not move when the wall clock is set.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    int ret = pthread_cond_init(&cond_, &attr);
    pthread_condattr_destroy(&attr);
    if (ret != 0) TARN_REPORT_ERRNO_CODE(ret, EAGAIN, ENOMEM, EBUSY, EINVAL);
}

Condition::~Condition() {
    int ret = pthread_cond_destroy(&cond_);
    if (ret != 0) TARN_REPORT_ERRNO_CODE(ret, EBUSY, EINVAL);
}

int Condition::wait(ScopedLock& lock, long millis) {
    Mutex& mutex = lock.internal();
    if (!mutex.IsValid()) {
        TARN_REPORT("reinterpret_cast<uintptr_t>(this) == magic_");
        return EINVAL;
    }
    if (!mutex.islocked()) TARN_REPORT("lock.internal().islocked()");

    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    if (millis > 0) {
        deadline.tv_sec += millis / 1000;
        deadline.tv_nsec += (millis % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
    }
    int ret = mutex.WaitOn(cond_, deadline);
    if (ret != 0 && ret != ETIMEDOUT) TARN_REPORT_ERRNO_CODE(ret, EPERM, EINVAL);
    return ret;
}

void Condition::notifyAll() {
    int ret = pthread_cond_broadcast(&cond_);
    if (ret != 0) TARN_REPORT_ERRNO_CODE(ret, EINVAL);
}
