#pragma once

#include "qan/dispatch/queue.h"

namespace qan::dispatch::internal {

// Runs a task on a worker. A task that throws loses the rest of its own work, but never the
// worker thread or the tasks queued after it.
inline void runTask(const Task& task) noexcept {
    try {
        task();
    } catch (...) {
    }
}

}  // namespace qan::dispatch::internal
