#pragma once
// relog hands out one instance per name prefix. Loggers that share a prefix (a logger being
// replaced by one with the same prefix) hold shares of it, and the instance is released only
// when the last share goes, so a replaced logger cannot close its successor's files.

#include <cstdint>
#include <string>

#include "tarn/log/relog.h"

namespace ghos {

// 0 when relog refuses the configuration; otherwise one share is taken.
uintptr_t acquireRelogInstance(const ReLogConfig& config, TLogLevel level);
// Gives one share of the prefix back; the last one releases the instance.
void releaseRelogInstance(const std::string& prefix);

}  // namespace ghos
