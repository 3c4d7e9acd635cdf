#pragma once
// Hands completions to a queue in batches. Work added while an earlier batch still waits for
// the queue joins that batch, so a burst of finished transfers costs the queue one wake-up;
// work runs in the order it was added.

#include <memory>
#include <mutex>
#include <vector>

#include "qan/dispatch/queue.h"

namespace qanmac_http {

class CompletionBatch {
  public:
    explicit CompletionBatch(qan::dispatch::Queue& queue);

    // Thread-safe. Dropped, like a task the queue refuses, when the queue takes no more work.
    void add(qan::dispatch::Task work);

  private:
    struct Ready {
        std::mutex mutex;
        std::vector<qan::dispatch::Task> tasks;
    };

    qan::dispatch::Queue& queue_;
    // Shared with the queued drain, which may run after the owner is gone.
    std::shared_ptr<Ready> ready_ = std::make_shared<Ready>();
};

}  // namespace qanmac_http
