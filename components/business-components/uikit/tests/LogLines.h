#pragma once
// The messages logged while a test runs, with the logger set up under a private test root.

#include <mutex>
#include <string>
#include <vector>

#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/testing/LoggersReset.h"
#include "qan/testsupport/test_root.h"

class LogLines {
  public:
    LogLines() {
        QANMacLog::setupIsRelease(true, "kestrom.uikit.test", "", QANMacLogLevelInfo);
        QANMacLog::registerBypassHandler([this](QANMacLogLevel level, const std::string& tag,
                                                const std::string&, const std::string&, int32_t,
                                                const std::string& message) {
            std::lock_guard lock(mutex_);
            lines_.push_back(tag + "|" + std::to_string(level) + "|" + message);
        });
    }
    ~LogLines() { qanmaclog::testing::resetLoggers(); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // "tag|level|message" per line, in order.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    qan::testsupport::TestRoot root_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};
