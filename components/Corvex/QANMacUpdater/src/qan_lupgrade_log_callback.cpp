#include "QANMacUpdater/QANLUpgradeLogCallback.h"
#include "updater_log.h"

void QANLUpgradeLogCallback::onLogMessage(const std::string& message, int64_t logLevel) {
    static constexpr QANMacLogLevel kLevels[] = {QANMacLogLevelDebug, QANMacLogLevelInfo,
                                                 QANMacLogLevelWarn, QANMacLogLevelError};
    if (logLevel < 0 || logLevel > 3) return;
    const char* tag = tag_.empty() ? "UpgradeLog" : tag_.c_str();
    UPDATER_LOG(kLevels[logLevel], tag, "%@", message.c_str());
}
