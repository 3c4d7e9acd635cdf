#pragma once
// A private HOME with the default logger set up, the upload's log lines captured and a fake
// upload endpoint.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacLogUpload/QANMacLogUpload.h"
#include "qan/testsupport/test_root.h"

namespace qanlogupload::testing {

struct LogLine {
    int64_t level;
    std::string message;
};

class LogUploadTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    static void writeFile(const std::filesystem::path& path, const std::string& text = "log");
    // The product's folders in the private HOME.
    static std::filesystem::path logsDir(const std::string& name);
    static std::filesystem::path supportDir(const std::string& name);

    void setUpUpload();
    // Every upload reaches the fake endpoint, which records the files and answers success.
    void captureUploads();
    std::vector<LogLine> lines() const;
    bool logged(const std::string& text) const;
    // Runs the main loop until `done` holds (or a generous bound passes, failing the test).
    void runMainUntil(const std::function<bool()>& done);

    qan::testsupport::TestRoot root_;
    std::shared_ptr<QANMacLogUpload> upload_;
    std::vector<std::vector<std::string>> uploads_;  // files of each upload, in order

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<std::vector<LogLine>> lines_ = std::make_shared<std::vector<LogLine>>();
};

}  // namespace qanlogupload::testing
