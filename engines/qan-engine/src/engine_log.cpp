#include "engine_log.h"

#include <mutex>

namespace qan_engine {

std::shared_ptr<QANMacLog> engineLoggerFor(QANMacLogLevel level) {
    // The registry lookup is a round trip through the logger's queue: keep what it found.
    static std::mutex mutex;
    static std::weak_ptr<QANMacLog> cached;
    static bool lookedUp = false;  // a process without a logger (a unit test) asks only once
    std::shared_ptr<QANMacLog> logger;
    {
        std::lock_guard lock(mutex);
        logger = cached.lock();
        if (!logger && !lookedUp) {
            lookedUp = true;
            logger = QANMacLog::loggerForIdentifier(QANMacLog::kDefaultLoggerIdentifier);
            cached = logger;
        }
    }
    if (!logger || level < logger->defaultLevel()) return nullptr;
    return logger;
}

}  // namespace qan_engine
