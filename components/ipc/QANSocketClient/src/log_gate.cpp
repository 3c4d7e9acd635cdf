#include <mutex>

#include "ipc_log.h"

namespace piplet {

namespace {

// The registry lookup is a round trip through the logger's own queue; the logger found is
// kept until it is replaced and freed by a new set-up.
std::shared_ptr<QANMacLog> defaultLogger() {
    static std::mutex mutex;
    static std::weak_ptr<QANMacLog> cached;
    std::lock_guard lock(mutex);
    std::shared_ptr<QANMacLog> logger = cached.lock();
    if (!logger) {
        logger = QANMacLog::loggerForIdentifier(QANMacLog::kDefaultLoggerIdentifier);
        cached = logger;
    }
    return logger;
}

}  // namespace

std::shared_ptr<QANMacLog> loggerFor(int32_t level) {
    std::shared_ptr<QANMacLog> logger = defaultLogger();
    if (!logger) return nullptr;
    // Console output writes every level.
    if (level < logger->defaultLevel() && !logger->isDisableReLogAndUseStdOutput()) return nullptr;
    return logger;
}

}  // namespace piplet
