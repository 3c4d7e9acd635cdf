#pragma once
// One-shot alarms on the main queue, named by the caller's id.
//
//   StartAlarm(42, 1500);   // false while an alarm with id 42 is pending
//   StopAlarm(42);          // false when there is none
//
// A fired alarm only removes its record, after which its id can be started again.

#include <stdint.h>

namespace qan::dispatch {
class Timer;
}

bool StartAlarm(int64_t id, int64_t millis);
bool StopAlarm(int64_t id);

// The target of an alarm's timer.
class TimerRuner {
  public:
    void Run(qan::dispatch::Timer* timer);
};
