#pragma once
// Runs a task once on a queue after a delay, with nothing to hold on to.
//
//   using namespace std::chrono_literals;
//   qan::dispatch::after(5000ms, qan::dispatch::mainQueue(), [category] { release(category); });
//
// The queue must outlive the delay. To be able to cancel, use a Timer instead.

#include "qan/dispatch/queue.h"
#include "qan/dispatch/timer.h"

namespace qan::dispatch {

void after(Duration delay, Queue& queue, Task task);

}  // namespace qan::dispatch
