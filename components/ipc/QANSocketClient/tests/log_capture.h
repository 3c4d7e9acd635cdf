#pragma once
// Collects the log lines written through the logger facade while it lives, for tests that
// check what the IPC logs. Set up inside a TestRoot: the logger's files go there.
//
//   qan::testsupport::TestRoot root;
//   piplet::testing::LogCapture logs;
//   ...
//   EXPECT_TRUE(logs.contains(4, "JSON解析失败"));

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace piplet::testing {

struct LogLine {
    int64_t level;
    std::string tag;
    std::string message;
};

class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    // A line at `level` whose message holds `part`.
    bool contains(int64_t level, const std::string& part) const;
    // Every message joined, one per line.
    std::string text() const;
    void reset();

  private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

}  // namespace piplet::testing
