#pragma once
// A private HOME, every log record the bundle writes, a set-up that waits on the main loop for
// its completion, and the whole bundle put back after each test.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Corvex/Corvex.h"
#include "QANMacLog/QANMacLog.h"
#include "qan/testsupport/test_root.h"

namespace corvex::testing {

struct LogRecord {
    QANMacLogLevel level;
    std::string tag;
    std::string message;
};

// What a test sees of, and does to, the monitors the facade makes.
struct FakeNetwork {
    std::mutex mutex;
    SentuNetworkStatus status = SentuNetworkStatus::Unknown;
    SentuReachabilityMonitor::StatusCallback callback;  // of the running monitor
    int started = 0;
    int stopped = 0;
    double now = 1'000'000.0;

    // Delivers a change to the running monitor, as its notifier thread would.
    void change(SentuNetworkStatus to);
    bool running();
};

// Makes the facade's device-identifier watch use `network` and its clock.
void useFakeNetwork(const std::shared_ptr<FakeNetwork>& network);

struct SetupResult {
    bool finished = false;
    bool success = false;
    QANError error;
};

// Runs the main loop until `done` answers true; false when `timeout` passes first.
bool runMainLoopUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60));

class CorvexTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Identifier, folder, application ids and keys; the crash monitor off.
    static CorvexConfig baseConfig();
    // Makes the device-identifier file impossible to create, so the identifiers can only come
    // from the backend's token exchange.
    void blockLocalIdentity();
    // Sets up and runs the main loop until the completion has run.
    SetupResult setupAndWait(const std::optional<CorvexConfig>& config);

    std::vector<LogRecord> records() const;
    // Messages that contain `text`, in the order they were written.
    std::vector<std::string> messagesWith(const std::string& text) const;
    // Position of the first record containing `text`; -1 when there is none.
    int indexOf(const std::string& text) const;

    qan::testsupport::TestRoot root_;

  private:
    // Shared with the log handler: a record written on another thread may still arrive after
    // the handler is removed.
    struct Records {
        std::mutex mutex;
        std::vector<LogRecord> all;
    };
    std::shared_ptr<Records> records_ = std::make_shared<Records>();
};

}  // namespace corvex::testing
