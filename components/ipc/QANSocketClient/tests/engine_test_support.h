#pragma once
// Small helpers for tests that drive a QANSocketEngine against piplet_test_server.
//
//   EngineTestBase: a private TestRoot, quiet logging and the server's log file path.
//   ASSERT_TRUE(eventually([&] { return serverLines().size() >= 2; }));
//   auto [response, code] = awaitResponse(future);

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/testing/LoggersReset.h"
#include "QANSocketClient/QANSocketEngine.h"
#include "QANSocketClient/testing/SharedEngineReset.h"
#include "qan/testsupport/test_root.h"
#include "test_server_process.h"

namespace piplet::testing {

// Waits for a condition that another process or thread makes true; false when it never did
// within a bound far above what a healthy run needs.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

using Outcome = std::pair<QANSocketMsgData, int64_t>;

// A response callback that fulfils `promise` once; later calls are recorded as failures.
inline QANSocketEngine::ResponseCallback fulfil(std::shared_ptr<std::promise<Outcome>> promise) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    return [promise, done](const QANSocketMsgData& response, int64_t code) {
        if (done->exchange(true)) {
            ADD_FAILURE() << "a response callback ran twice";
            return;
        }
        promise->set_value({response, code});
    };
}

inline std::optional<Outcome> awaitOutcome(std::future<Outcome>& future,
                                           std::chrono::seconds bound = std::chrono::seconds(30)) {
    if (future.wait_for(bound) != std::future_status::ready) return std::nullopt;
    return future.get();
}

class EngineTestBase : public ::testing::Test {
  protected:
    void SetUp() override {
        QANMacLog::setupIsRelease(true, "piplet.engine.test", "", QANMacLogLevelError, true);
    }
    void TearDown() override {
        resetSharedEngine();
        qanmaclog::testing::resetLoggers();
    }

    std::filesystem::path socketPath() const { return root_.path() / "qanMac.sock"; }
    std::filesystem::path serverLog() const { return root_.path() / "server.log"; }

    // Records the server received, parsed; lines that are not JSON objects are skipped.
    std::vector<nlohmann::json> serverRecords() const {
        std::vector<nlohmann::json> records;
        for (const auto& line : readLogLines(serverLog())) {
            auto value = nlohmann::json::parse(line, nullptr, false);
            if (value.is_object()) records.push_back(std::move(value));
        }
        return records;
    }

    // Records of `action`, and of `type` unless that is empty.
    std::vector<nlohmann::json> recordsWithAction(const std::string& action,
                                                  const std::string& type = {}) const {
        std::vector<nlohmann::json> found;
        for (auto& record : serverRecords()) {
            if (record.value("action", "") != action) continue;
            if (type.empty() || record.value("type", "") == type) found.push_back(record);
        }
        return found;
    }

    std::vector<std::string> flags(std::vector<std::string> extra) const {
        extra.insert(extra.end(), {"--log", serverLog().string()});
        return extra;
    }

    qan::testsupport::TestRoot root_;
};

}  // namespace piplet::testing
