#pragma once
// Due dates of values in a store with key expiry on: seconds since 1970 (UTC) as an unsigned
// 32-bit number stored after the value; 0 never expires.
//
//   uint32_t due = tessel::expireDateFromDuration(3600);  // now + 1 hour
//   bool gone = tessel::isExpired(due, tessel::getCurrentTimeInSecond());

#include <cstdint>

namespace tessel {

constexpr uint32_t ExpireNever = 0;

uint32_t getCurrentTimeInSecond();

// 0 for a duration of 0; otherwise now + duration, saturating at 0xFFFFFFFF instead of wrapping
// into the past.
uint32_t expireDateFromDuration(uint32_t duration);
uint32_t expireDateFromDuration(uint32_t duration, uint32_t now);

constexpr bool isExpired(uint32_t dueDate, uint32_t now) {
    return dueDate != ExpireNever && dueDate <= now;
}

}  // namespace tessel
