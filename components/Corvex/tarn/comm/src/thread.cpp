#include "tarn/comm/thread.h"

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "tarn/comm/condition.h"
#include "tarn/comm/relogger_assert.h"
#include "tarn/comm/scoped_lock.h"
#include "tarn/comm/spinlock.h"

namespace {
constexpr size_t kNameSize = 128;
// Linux keeps at most 15 bytes of a thread's name.
constexpr size_t kSystemNameSize = 16;
}  // namespace

// Shared by the handle and a running thread; freed by whichever lets go last. Every field is
// read and written under `spin`.
struct Thread::RunnableReference {
    std::function<void()> target;
    int count = 0;
    pthread_t tid = 0;
    bool has_tid = false;
    bool isjoined = false;
    bool isended = true;
    long delay = 0;
    Condition condition;
    SpinLock spin;
    bool isinthread = false;
    char name[kNameSize] = {0};
};

namespace {

using Ref = Thread::RunnableReference;

// Drops one hold and releases the lock; the last holder frees the reference.
void RemoveRef(Ref* ref, ScopedSpinLock& lock) {
    TARN_CHECK(0 < ref->count, "0 < count");
    TARN_CHECK(lock.islocked(), "_lock.islocked()");
    --ref->count;
    const bool last = ref->count == 0;
    lock.unlock();
    if (!last) return;
    TARN_CHECK(ref->isended, "isended");
    delete ref;
}

void Cleanup(void* arg) {
    Ref* runableref = static_cast<Ref*>(arg);
    ScopedSpinLock lock(runableref->spin);
    TARN_CHECK(runableref->target, "runableref->target != 0");
    TARN_CHECK(runableref->has_tid, "runableref->tid != 0");
    TARN_CHECK(runableref->isinthread, "runableref->isinthread");
    runableref->isinthread = false;
    runableref->isended = true;
    RemoveRef(runableref, lock);
}

long Init(Ref* runableref) {
    ScopedSpinLock lock(runableref->spin);
    TARN_CHECK(runableref->target, "runableref->target != 0");
    TARN_CHECK(!runableref->isinthread, "!runableref->isinthread");
    runableref->isinthread = true;
    // Room for the whole text; the name is then cut at 127 characters.
    char name[kNameSize + 32] = {0};
    snprintf(name, sizeof(name), "%s *%llu", runableref->name,
             static_cast<unsigned long long>(syscall(SYS_gettid)));
    name[kNameSize - 1] = '\0';
    if (name[0] != '\0') {
        char system_name[kSystemNameSize] = {0};
        memcpy(system_name, name, strnlen(name, sizeof(system_name) - 1));
        pthread_setname_np(pthread_self(), system_name);
    }
    return runableref->delay;
}

void* StartRoutine(void* arg) {
    Ref* runableref = static_cast<Ref*>(arg);
    long delay = Init(runableref);
    pthread_cleanup_push(Cleanup, arg);
    if (delay > 0) Thread::WaitDelay(runableref, delay);
    runableref->target();
    pthread_cleanup_pop(1);
    return nullptr;
}

}  // namespace

void Thread::WaitDelay(RunnableReference* ref, long millis) {
    // Nothing notifies this condition: the body starts when the delay expires.
    ScopedLock lock(ref->condition.mutex_);
    ref->condition.wait(lock, millis);
}

Thread::Thread(const std::function<void()>& body, const char* name, bool outside_join)
    : runable_ref_(new RunnableReference), outside_join_(outside_join) {
    runable_ref_->target = body;
    runable_ref_->count = 1;
    if (name != nullptr) strncpy(runable_ref_->name, name, kNameSize - 1);
    int res = pthread_attr_init(&attr_);
    TARN_ASSERT2(0 == res, "res=%d", res);
}

Thread::~Thread() {
    int res = pthread_attr_destroy(&attr_);
    TARN_ASSERT2(0 == res, "res=%d", res);
    ScopedSpinLock lock(runable_ref_->spin);
    // A run nobody joins finishes on its own.
    if (runable_ref_->has_tid && !runable_ref_->isjoined) pthread_detach(runable_ref_->tid);
    RemoveRef(runable_ref_, lock);
}

int Thread::start(bool* started) { return startThread(started, 0, __func__); }

int Thread::start_after(long millis) { return startThread(nullptr, millis, __func__); }

int Thread::startThread(bool* started, long delay_ms, const char* operation) {
    ScopedSpinLock lock(runable_ref_->spin);
    if (started != nullptr) *started = false;
    if (!runable_ref_->isended) return 0;
    if (runable_ref_->has_tid && !runable_ref_->isjoined) {
        pthread_detach(runable_ref_->tid);
        runable_ref_->has_tid = false;
    }
    if (!runable_ref_->target) {
        // A run without a body would have nothing to call.
        __ASSERT(__FILE__, __LINE__, operation, "runable_ref_->target");
        return EINVAL;
    }

    runable_ref_->isended = false;
    runable_ref_->isjoined = outside_join_;
    runable_ref_->delay = delay_ms;
    ++runable_ref_->count;
    int ret = pthread_create(&runable_ref_->tid, &attr_, StartRoutine, runable_ref_);
    if (started != nullptr) *started = true;
    if (ret != 0) {
        __ASSERT(__FILE__, __LINE__, operation, "0 == ret");
        runable_ref_->isended = true;
        --runable_ref_->count;  // the handle still holds the reference
        return ret;
    }
    runable_ref_->has_tid = true;
    return 0;
}

int Thread::join() {
    ScopedSpinLock lock(runable_ref_->spin);
    if (outside_join_) {
        TARN_REPORT("!outside_join_");
        return EINVAL;
    }
    const bool joined_before = runable_ref_->isjoined;
    if (joined_before) TARN_REPORT("!runable_ref_->isjoined");
    if (runable_ref_->has_tid && pthread_equal(pthread_self(), runable_ref_->tid)) return EDEADLK;
    if (runable_ref_->isended) return 0;
    // Someone else waits for this run already; a second system join is not allowed.
    if (joined_before) return EINVAL;

    runable_ref_->isjoined = true;
    pthread_t tid = runable_ref_->tid;
    lock.unlock();
    int ret = pthread_join(tid, nullptr);
    TARN_ASSERT2(0 == ret || ESRCH == ret, "pthread_join err:%d", ret);
    return ret;
}
