#include "tarn/comm/thread_queue.h"

#include <utility>

#include "qan/dispatch/operation_queue.h"
#include "tarn/comm/autorelease_pool.h"

namespace {

// Made on first use and never destroyed: work may still be queued while the process exits.
qan::dispatch::OperationQueue& gs_threadrunonstart() {
    static qan::dispatch::OperationQueue* const queue = new qan::dispatch::OperationQueue();
    return *queue;
}

// A plain function with or without its argument (the argument is not owned).
struct __CThreadWarp {
    void (*m_funp)(void*) = nullptr;
    void (*m_fun)() = nullptr;
    void* m_arg = nullptr;

    void Run() const {
        Scope_AutoReleasePool pool;
        if (m_funp != nullptr) {
            m_funp(m_arg);
        } else {
            m_fun();
        }
    }
};

bool Enqueue(const __CThreadWarp& warp) {
    return gs_threadrunonstart().addOperation([warp] { warp.Run(); });
}

}  // namespace

extern "C" {

bool RunWithTarget(void (*function)(void* arg), void* arg) {
    Scope_AutoReleasePool pool;
    if (function == nullptr) return false;
    __CThreadWarp warp;
    warp.m_funp = function;
    warp.m_arg = arg;
    return Enqueue(warp);
}

bool RunWithTargetNoParam(void (*function)()) {
    Scope_AutoReleasePool pool;
    if (function == nullptr) return false;
    __CThreadWarp warp;
    warp.m_fun = function;
    return Enqueue(warp);
}

}  // extern "C"

bool ThreadQueue::Enqueue(std::function<void()> run) {
    Scope_AutoReleasePool pool;
    return gs_threadrunonstart().addOperation([run = std::move(run)] {
        Scope_AutoReleasePool inner;
        run();
    });
}
