#pragma once
// The engine's log lines carry the tag "QANServerSocketEngine".

#include <cstdint>

#include "ipc_log.h"

#define ENGINE_LOG(level, ...) PIPLET_LOG((level), "QANServerSocketEngine", __VA_ARGS__)

namespace piplet {
inline constexpr int32_t kLogDebug = 1;
}  // namespace piplet
