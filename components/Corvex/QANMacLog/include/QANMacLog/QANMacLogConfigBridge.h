#pragma once
// Settings of relog's process-wide default appender (not of the named loggers).
//
//   QANMacLogConfigBridge::setMaxLogFileSize(15728640);

#include <cstdint>

class QANMacLogConfigBridge {
  public:
    static void setMaxLogFileSize(uint64_t maxLogFileSize);
};
