#pragma once
// A private HOME with the program's default logger set up, every record the facades write
// captured, and a loopback stand-in for the HTTP transport of the configuration service.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "QANMacLog/QANMacLog.h"
#include "qan/error/qan_error.h"
#include "qan/testsupport/test_root.h"

namespace qanfacade::testing {

struct LogRecord {
    QANMacLogLevel level;
    std::string tag;
    std::string message;
};

// Answers pulls with the configured reply, or the configured error; records each request.
class FakeConfigServer {
  public:
    void reply(const nlohmann::json& configs);  // {"configs": configs}
    void replyText(const std::string& text);
    void fail(const QANError& error);
    std::vector<nlohmann::json> requests() const;

    // Installed as the transport of FRNetworkImpl::sharedInstance().
    void install();

  private:
    mutable std::mutex mutex_;
    std::string replyText_ = R"({"configs":[]})";
    QANError error_;
    std::vector<nlohmann::json> requests_;
};

class FacadeTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<LogRecord> records() const;
    // Records whose message contains `text`.
    std::vector<LogRecord> recordsWith(const std::string& text) const;
    void clearRecords();

    qan::testsupport::TestRoot root_;
    FakeConfigServer server_;

  private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
};

}  // namespace qanfacade::testing
