#pragma once
// Sets up the default logger in a test's private root and records the lines of given tags.

#include <mutex>
#include <string>
#include <vector>

#include "QANMacLog/QANMacLog.h"

namespace servalo::testing {

struct LogLine {
    QANMacLogLevel level;
    std::string tag;
    std::string message;
};

class LogRecorder {
  public:
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<LogLine> lines(const std::string& tag) const;
    bool logged(const std::string& tag, QANMacLogLevel level, const std::string& message) const;

  private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

}  // namespace servalo::testing
