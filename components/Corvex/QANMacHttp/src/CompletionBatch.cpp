#include "CompletionBatch.h"

#include <utility>

#include "HttpLog.h"

namespace qanmac_http {

CompletionBatch::CompletionBatch(qan::dispatch::Queue& queue) : queue_(queue) {}

void CompletionBatch::add(qan::dispatch::Task work) {
    if (!work) return;
    {
        std::lock_guard lock(ready_->mutex);
        ready_->tasks.push_back(std::move(work));
        // A drain is already queued: it will take this one too.
        if (ready_->tasks.size() > 1) return;
    }
    const bool queued = queue_.async([ready = ready_] {
        std::vector<qan::dispatch::Task> batch;
        {
            std::lock_guard lock(ready->mutex);
            batch.swap(ready->tasks);
        }
        LogBatch lines;  // the lines of the whole batch go to the log thread together
        for (auto& task : batch) {
            // As the queue does for its own tasks: one that throws never costs the others.
            try {
                task();
            } catch (...) {
            }
            task = nullptr;  // what the task holds goes before the next one runs
        }
    });
    if (!queued) {
        std::lock_guard lock(ready_->mutex);
        ready_->tasks.clear();
    }
}

}  // namespace qanmac_http
