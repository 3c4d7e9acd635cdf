#pragma once
// Log lines of the IPC go through the logger facade, each with its component's tag. A line
// whose level the default logger drops is neither formatted nor are its arguments evaluated:
// on the request path that work costs more than the round trip itself.

#include <cstdint>
#include <memory>

#include "QANMacLog/QANMacLog.h"

namespace piplet {
inline constexpr int32_t kLogInfo = 2;
inline constexpr int32_t kLogWarn = 3;
inline constexpr int32_t kLogError = 4;

// The default logger when it writes `level`, else null.
std::shared_ptr<QANMacLog> loggerFor(int32_t level);
}  // namespace piplet

#define PIPLET_LOG(level, tag, ...)                                                        \
    do {                                                                                   \
        if (auto pipletLogger_ = piplet::loggerFor(level))                                 \
            pipletLogger_->log((level), (tag), __FILE__, __func__, __LINE__, __VA_ARGS__); \
    } while (0)
