#include "QANMacLog/testing/LoggersReset.h"

#include <map>
#include <memory>
#include <string>

#include "GHOS_Diagnose/GHOSLogger.h"
#include "log_manager.h"

void qanmaclog::testing::resetLoggers() {
    auto& m = manager();
    std::map<std::string, std::shared_ptr<QANMacLog>> dropped;
    m.queue.sync([&] { dropped.swap(m.registry); });
    for (auto& [identifier, logger] : dropped) {
        if (!logger->logger()) continue;
        logger->flushLog(true);
        logger->logger()->onAppWillTerminate();
    }
    m.bypass.store(nullptr);
    m.cBypass.store(nullptr);
}
