#include "tarn/comm/time_utils.h"

#include <sys/time.h>
#include <time.h>

extern "C" {

uint64_t gettickcount() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

uint64_t clock_app_monotonic() { return gettickcount(); }

uint64_t gettickspan(uint64_t earlier) {
    uint64_t now = gettickcount();
    return earlier > now ? 0 : now - earlier;
}

uint64_t timeMs() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_usec) / 1000;
}

}  // extern "C"
