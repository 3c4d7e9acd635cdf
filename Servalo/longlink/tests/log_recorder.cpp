#include "log_recorder.h"

namespace servalo::testing {

LogRecorder::LogRecorder() {
    QANMacLog::setupIsRelease(false, "servalolonglinktest", "", QANMacLogLevelVerbose);
    QANMacLog::registerBypassHandler([this](QANMacLogLevel level, const std::string& tag,
                                            const std::string&, const std::string&, int32_t,
                                            const std::string& message) {
        std::lock_guard lock(mutex_);
        lines_.push_back({level, tag, message});
    });
}

LogRecorder::~LogRecorder() { QANMacLog::registerBypassHandler(nullptr); }

std::vector<LogLine> LogRecorder::lines(const std::string& tag) const {
    std::lock_guard lock(mutex_);
    std::vector<LogLine> found;
    for (const auto& line : lines_)
        if (line.tag == tag) found.push_back(line);
    return found;
}

bool LogRecorder::logged(const std::string& tag, QANMacLogLevel level,
                         const std::string& message) const {
    for (const auto& line : lines(tag))
        if (line.level == level && line.message == message) return true;
    return false;
}

}  // namespace servalo::testing
