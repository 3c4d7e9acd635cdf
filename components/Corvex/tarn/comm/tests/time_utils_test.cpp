#include "tarn/comm/time_utils.h"

#include <time.h>

#include <gtest/gtest.h>

#include "tarn/comm/tickcount.h"

namespace {

TEST(Clocks, SpansNeverGoNegative) {
    const uint64_t now = gettickcount();
    EXPECT_LE(now, clock_app_monotonic());
    EXPECT_EQ(gettickspan(now + 100000), 0u);
    EXPECT_GE(gettickspan(now), 0u);
    EXPECT_GE(gettickspan(0), now);
}

TEST(Clocks, WallClockIsInMilliseconds) {
    const time_t before = time(nullptr);
    const uint64_t ms = timeMs();
    const time_t after = time(nullptr);
    EXPECT_GE(ms / 1000, static_cast<uint64_t>(before));
    EXPECT_LE(ms / 1000, static_cast<uint64_t>(after));
}

TEST(Clocks, TickCountStartsFromItsBase) {
    EXPECT_EQ(tickcount_t().get(), 0u);
    tickcount_t first(true);
    EXPECT_GE(first.get(), 2000000000u);
    tickcount_t second;
    EXPECT_GE(second.gettickcount().get(), first.get());
}

}  // namespace
