#pragma once
// The process-wide background queue for work that must not block the facade's own queue:
// service fetches and backend requests. It lives until the process ends.

#include "qan/dispatch/queue.h"

namespace qan::sentu {

qan::dispatch::Queue& utilityQueue();

}  // namespace qan::sentu
