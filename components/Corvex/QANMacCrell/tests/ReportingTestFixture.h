#pragma once
// A private HOME with the logger and the key-value stores set up, the log lines the facades
// wrote, and fake remote-configuration and log-upload services.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacCrell/QANMacServiceHooks.h"
#include "qan/testsupport/test_root.h"

namespace reporting_testing {

struct LogLine {
    int64_t level;
    std::string tag;
    std::string message;
};

struct UploadCall {
    std::string tag;
    std::string summary;
    double startTime;
    double endTime;
};

class ReportingTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // True when a line with this tag, level and message was written.
    bool logged(const std::string& tag, int64_t level, const std::string& message) const;
    std::vector<UploadCall> uploads() const;
    // Switches on, the upload answers with `success`/`errMsg` at once.
    QANMacServiceHooks hooks(std::map<std::string, bool> switches, bool success = true,
                             std::string errMsg = "");

    qan::testsupport::TestRoot root_;

  private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
    std::vector<UploadCall> uploads_;
};

}  // namespace reporting_testing
