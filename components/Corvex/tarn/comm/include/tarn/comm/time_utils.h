#pragma once
// Millisecond clocks.
//
//   uint64_t start = gettickcount();
//   ...
//   uint64_t spent = gettickspan(start);

#include <stdint.h>

extern "C" {

// Milliseconds of the monotonic clock.
uint64_t gettickcount();
uint64_t clock_app_monotonic();
// gettickcount() - earlier, or 0 when earlier lies ahead.
uint64_t gettickspan(uint64_t earlier);
// Wall-clock milliseconds since the epoch.
uint64_t timeMs();

}  // extern "C"
