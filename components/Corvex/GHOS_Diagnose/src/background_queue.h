#pragma once
// The shared default-priority background queue of the clean-ups.

#include "qan/dispatch/serial_queue.h"

namespace ghos {

qan::dispatch::SerialQueue& backgroundQueue();

}  // namespace ghos
