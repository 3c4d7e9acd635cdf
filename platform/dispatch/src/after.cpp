#include "qan/dispatch/after.h"

#include "timer_state.h"
#include "timer_thread.h"

namespace qan::dispatch {

void after(Duration delay, Queue& queue, Task task) {
    if (!task) return;
    auto state =
        std::make_shared<internal::TimerState>(queue, delay, Duration::zero(), std::move(task));
    state->started = true;
    const auto due = internal::TimerThread::Clock::now() + state->delay;
    internal::TimerThread::instance().schedule(std::move(state), due);
}

}  // namespace qan::dispatch
