#pragma once
// Receives every message of the upgrade SDK, already formatted
// ("[LoderoMacUpgrade] <time> <LEVEL>: <text>"), with its level: 0 debug, 1 info, 2 warn,
// 3 error. Called on the thread that logs.

#include <cstdint>
#include <string>

class LULogCallback {
  public:
    virtual ~LULogCallback() = default;
    virtual void onLogMessage(const std::string& message, int64_t logLevel) = 0;
};
