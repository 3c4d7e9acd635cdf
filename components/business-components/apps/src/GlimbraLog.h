#pragma once
// Log lines of GlimbraHelper: tag "GlimbraHelper", INFO unless marked ERROR.

#include "QANMacLog/QANMacLogC.h"

#define GLIMBRA_LOG(level, ...) \
    QANMacLogC_Logf(level, "GlimbraHelper", __FILE__, __func__, __LINE__, __VA_ARGS__)

namespace apps {
inline constexpr int kGlimbraInfo = 2;
inline constexpr int kGlimbraError = 4;
}  // namespace apps
