#include <gtest/gtest.h>

#include "Corvex/SentuReachabilityMonitor.h"

namespace {

TEST(SentuReachabilityMonitorTest, WatchesOnceAtATimeAndStopsCleanly) {
    auto monitor = SentuReachabilityMonitor::forDefaultRoute();
    const auto ignore = [](SentuNetworkStatus) {};

    EXPECT_FALSE(monitor->start(nullptr));
    EXPECT_TRUE(monitor->start(ignore));
    EXPECT_FALSE(monitor->start(ignore));
    monitor->stop();
    monitor->stop();
    EXPECT_TRUE(monitor->start(ignore));
    // Destroying a running monitor stops its notifier first.
    monitor.reset();
}

}  // namespace
