#include "Servalo/Engine/EngineAppMonitor.h"

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "child_process.h"
#include "qan/testsupport/eventually.h"
#include "qan/testsupport/stderr_capture.h"
#include "qan/testsupport/test_root.h"

namespace servalo::engine {
namespace {

using Child = testing::ChildProcess;

TEST(EngineAppMonitorTest, ReportsTheExitOnce) {
    qan::testsupport::TestRoot root;
    qan::testsupport::StderrCapture log(root.path() / "log");
    Child child;
    const pid_t pid = child.pid();
    ASSERT_GT(pid, 0);
    std::promise<bool> reported;
    EngineAppMonitor monitor(pid);
    ASSERT_TRUE(monitor.startMonitoring([&](bool exited) { reported.set_value(exited); }));
    EXPECT_FALSE(monitor.startMonitoring([](bool) { FAIL() << "second start"; }));
    // Killed before the monitor watches it, the process would only be found gone.
    ASSERT_TRUE(qan::testsupport::eventually([&] {
        std::ifstream in(root.path() / "log");
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        return text.find("kqueue_fd:") != std::string::npos;
    })) << "the monitor never started watching";
    child.kill();
    auto answer = reported.get_future();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(answer.get());
    EXPECT_FALSE(monitor.isMonitoring());
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("KQueue 文件描述符已关闭。"), std::string::npos) << lines;
    EXPECT_NE(lines.find("KQueue 检测到 PID " + std::to_string(pid) + " 已退出。"),
              std::string::npos)
        << lines;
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
