#include "SentuUtilityQueue.h"

#include "qan/dispatch/operation_queue.h"

namespace qan::sentu {

qan::dispatch::Queue& utilityQueue() {
    // Never destroyed: tasks may still be handed to it while the process exits.
    static auto* queue = [] {
        auto* q = new qan::dispatch::OperationQueue();
        q->setMaxConcurrentOperationCount(2);
        return q;
    }();
    return *queue;
}

}  // namespace qan::sentu
