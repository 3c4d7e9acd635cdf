#pragma once
// Log lines of the IPC go through the logger facade, each with its component's tag.

#include <cstdint>

#include "QANMacLog/QANMacLogC.h"

namespace piplet {
inline constexpr int32_t kLogInfo = 2;
inline constexpr int32_t kLogWarn = 3;
inline constexpr int32_t kLogError = 4;
}  // namespace piplet

#define PIPLET_LOG(level, tag, ...) \
    QANMacLogC_Logf((level), (tag), __FILE__, __func__, __LINE__, __VA_ARGS__)
