#pragma once
// Collects the lines this process logs while it lives, under a private test root.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "QANMacLog/QANMacLog.h"
#include "qan/testsupport/test_root.h"

class LogCapture {
  public:
    struct Line {
        QANMacLogLevel level;
        std::string message;
    };

    LogCapture() {
        QANMacLog::setupIsRelease(true, "kestrom.dialogs.test", "", QANMacLogLevelInfo, false);
        QANMacLog::registerBypassHandler([this](QANMacLogLevel level, const std::string&,
                                                const std::string&, const std::string&, int32_t,
                                                const std::string& message) {
            std::lock_guard lock(mutex_);
            lines_.push_back({level, message});
        });
    }
    ~LogCapture() { QANMacLog::registerBypassHandler(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool contains(const std::string& message) const {
        for (const Line& line : lines()) {
            if (line.message.find(message) != std::string::npos) return true;
        }
        return false;
    }

  private:
    qan::testsupport::TestRoot root_;
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};
