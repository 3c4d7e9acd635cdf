#include "Piplet/PipletMonitor.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Piplet/testing/MonitorReset.h"
#include "QANSocketClient/testing/SharedEngineReset.h"
#include "log_capture.h"
#include "qan/dispatch/main_loop.h"
#include "qan/testsupport/test_root.h"

namespace {

using Params = PipletMonitor::Params;
using Report = std::pair<std::string, Params>;

class MonitorTest : public ::testing::Test {
  protected:
    // The shared monitor, and the shared engine its set-up gives a callback, start each test
    // never set up.
    void TearDown() override {
        piplet::testing::resetMonitor();
        piplet::testing::resetSharedEngine();
    }

    void setUpMonitor(const std::string& name) {
        monitor().setupWithClientName(name, [this](const std::string& type, const Params& p) {
            reports.emplace_back(type, p);
        });
    }
    static PipletMonitor& monitor() { return PipletMonitor::sharedInstance(); }
    std::vector<Report> delivered() {
        qan::dispatch::mainLoop().runUntilIdle();
        return reports;
    }

    qan::testsupport::TestRoot root;
    piplet::testing::LogCapture logs;
    std::vector<Report> reports;
};

TEST_F(MonitorTest, DropsEverythingBeforeSetup) {
    monitor().reportInstallServerStart();
    monitor().reportEventWithType("custom", Params{{"k", "v"}});
    monitor().reportConnectionEvent(2, -1004, "register to server failed");
    monitor().setupWithClientName("ignored", nullptr);  // an empty block is no setup
    monitor().reportInstallServerSuccess();
    EXPECT_TRUE(delivered().empty());
    EXPECT_FALSE(monitor().isSetup());
}

TEST_F(MonitorTest, ConnectionEventsCarryCodeAndMessageOnlyWhenPresent) {
    setUpMonitor("appstore");
    struct Case {
        int event;
        int code;
        std::string message;
        Report expected;
    } cases[] = {
        {2,
         -1004,
         "register to server failed",
         {"ipc_connect_failed",
          {{"client_name", "appstore"},
           {"error_code", int64_t{-1004}},
           {"msg", "register to server failed"}}}},
        {4, 0, "", {"ipc_reconnect_success", {{"client_name", "appstore"}}}},
        {0, 0, "", {"ipc_connect_start", {{"client_name", "appstore"}}}},
        {1,
         0,
         "note",
         {"ipc_connect_success",
          {{"client_name", "appstore"}, {"error_code", int64_t{0}}, {"msg", "note"}}}},
        {3,
         7,
         "",
         {"ipc_reconnect_start",
          {{"client_name", "appstore"}, {"error_code", int64_t{7}}, {"msg", ""}}}},
        {5, 0, "", {"ipc_reconnect_failed", {{"client_name", "appstore"}}}},
        {9, 0, "", {"", {{"client_name", "appstore"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        reports.clear();
        // Delivered at once, on the reporting thread.
        monitor().reportConnectionEvent(c.event, c.code, c.message);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], c.expected);
    }
}

TEST_F(MonitorTest, InstallationReportsArriveInOrderOnTheMainQueue) {
    setUpMonitor("store");
    monitor().reportInstallServerStart();
    monitor().reportInstallServerFailedWithErrorCode(-3, std::string("disk full"));
    monitor().reportInstallServerFailedWithErrorCode(5, std::nullopt);
    monitor().reportStartServerWithNewTask(std::string("-2"));
    monitor().reportEventWithType("custom", Params{{"client_name", "override"}, {"n", int64_t{4}}});
    monitor().reportInstallServerSuccess();
    EXPECT_TRUE(reports.empty()) << "nothing before the main queue runs";

    const std::vector<Report> expected = {
        {"server_install_start", {{"client_name", "store"}}},
        {"server_install_failed",
         {{"client_name", "store"}, {"error_code", int64_t{-3}}, {"msg", "disk full"}}},
        {"server_install_failed",
         {{"client_name", "store"}, {"error_code", int64_t{5}}, {"msg", ""}}},
        {"ipc_start_with_new_task", {{"client_name", "store"}, {"error_code", "-2"}}},
        {"custom", {{"client_name", "override"}, {"n", int64_t{4}}}},
        {"server_install_success", {{"client_name", "store"}}},
    };
    EXPECT_EQ(delivered(), expected);
}

TEST_F(MonitorTest, PlainSetupTurnsEveryValueIntoText) {
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> plain;
    PipletMonitorSetup("tool",
                       [&](const std::string& type, const std::map<std::string, std::string>& p) {
                           plain.emplace_back(type, p);
                       });
    PipletMonitorSetup("replaced?", nullptr);  // leaves the monitor as it was
    EXPECT_EQ(monitor().clientName(), "tool");

    monitor().reportInstallServerFailedWithErrorCode(-1004, std::string("x"));
    monitor().reportConnectionEvent(2, -1, "");
    qan::dispatch::mainLoop().runUntilIdle();
    // The connection event is delivered at once, the installation report on the main queue.
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].first, "ipc_connect_failed");
    EXPECT_EQ(plain[0].second, (std::map<std::string, std::string>{
                                   {"client_name", "tool"}, {"error_code", "-1"}, {"msg", ""}}));
    EXPECT_EQ(plain[1].first, "server_install_failed");
    EXPECT_EQ(plain[1].second,
              (std::map<std::string, std::string>{
                  {"client_name", "tool"}, {"error_code", "-1004"}, {"msg", "x"}}));
}

}  // namespace
