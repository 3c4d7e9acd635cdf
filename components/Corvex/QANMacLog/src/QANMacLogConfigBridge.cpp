#include "QANMacLog/QANMacLogConfigBridge.h"

#include "tarn/log/appender.h"

void QANMacLogConfigBridge::setMaxLogFileSize(uint64_t maxLogFileSize) {
    appender_set_max_file_size(maxLogFileSize);
}
