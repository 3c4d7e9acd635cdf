#include "background_queue.h"

namespace ghos {

qan::dispatch::SerialQueue& backgroundQueue() {
    // Never destroyed: delayed clean-ups may still be scheduled on it while the process exits.
    static auto* queue = new qan::dispatch::SerialQueue("com.velmora.ghos.log.clean");
    return *queue;
}

}  // namespace ghos
