#include "log_capture.h"

#include "QANMacLog/QANMacLog.h"

namespace piplet::testing {

LogCapture::LogCapture() {
    QANMacLog::setupIsRelease(true, "piplet.test", "", QANMacLogLevelVerbose);
    QANMacLog::registerBypassHandler([this](QANMacLogLevel level, const std::string& tag,
                                            const std::string&, const std::string&, int32_t,
                                            const std::string& message) {
        std::lock_guard lock(mutex_);
        lines_.push_back({level, tag, message});
    });
}

LogCapture::~LogCapture() { QANMacLog::registerBypassHandler(nullptr); }

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::contains(int64_t level, const std::string& part) const {
    std::lock_guard lock(mutex_);
    for (const LogLine& line : lines_) {
        if (line.level == level && line.message.find(part) != std::string::npos) return true;
    }
    return false;
}

std::string LogCapture::text() const {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const LogLine& line : lines_) all += line.message + "\n";
    return all;
}

void LogCapture::reset() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace piplet::testing
