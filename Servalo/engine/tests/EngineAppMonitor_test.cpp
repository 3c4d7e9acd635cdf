#include "Servalo/Engine/EngineAppMonitor.h"

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "child_process.h"

namespace servalo::engine {
namespace {

using Child = testing::ChildProcess;

TEST(EngineAppMonitorTest, ReportsTheExitOnce) {
    Child child;
    ASSERT_GT(child.pid(), 0);
    std::promise<bool> reported;
    EngineAppMonitor monitor(child.pid());
    ASSERT_TRUE(monitor.startMonitoring([&](bool exited) { reported.set_value(exited); }));
    EXPECT_FALSE(monitor.startMonitoring([](bool) { FAIL() << "second start"; }));
    child.kill();
    auto answer = reported.get_future();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(answer.get());
    EXPECT_FALSE(monitor.isMonitoring());
}

TEST(EngineAppMonitorTest, AProcessAlreadyGoneCountsAsExited) {
    pid_t gone = 0;
    {
        Child child;
        gone = child.pid();
    }
    std::promise<bool> reported;
    EngineAppMonitor monitor(gone);
    monitor.startMonitoring([&](bool exited) { reported.set_value(exited); });
    auto answer = reported.get_future();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(answer.get());
}

TEST(EngineAppMonitorTest, StoppedBeforeTheExitNeverCallsBack) {
    Child child;
    bool called = false;
    {
        EngineAppMonitor monitor(child.pid());
        monitor.startMonitoring([&](bool) { called = true; });
        monitor.stopMonitoring();
        EXPECT_FALSE(monitor.isMonitoring());
    }  // joins the wait
    child.kill();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace servalo::engine
