#include "tarn/comm/spinlock.h"

#include <sched.h>

bool SpinLock::lock() {
    while (flag_.test_and_set(std::memory_order_acquire)) {
        sched_yield();
    }
    return true;
}

bool SpinLock::unlock() {
    flag_.clear(std::memory_order_release);
    return true;
}
