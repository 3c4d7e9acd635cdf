#include "tessel/ExpireDate.h"

#include <ctime>
#include <limits>

namespace tessel {

uint32_t getCurrentTimeInSecond() { return static_cast<uint32_t>(std::time(nullptr)); }

uint32_t expireDateFromDuration(uint32_t duration) {
    return expireDateFromDuration(duration, getCurrentTimeInSecond());
}

uint32_t expireDateFromDuration(uint32_t duration, uint32_t now) {
    if (duration == 0) {
        return ExpireNever;
    }
    constexpr uint32_t kLatest = std::numeric_limits<uint32_t>::max();
    return duration > kLatest - now ? kLatest : now + duration;
}

}  // namespace tessel
