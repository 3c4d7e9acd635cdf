#pragma once
// Sizes and delays of the appender.

#include <stddef.h>
#include <stdint.h>

namespace tarn::log {

inline constexpr size_t kBufferBlockLength = 150 * 1024;  // mapped cache file / heap region
// A block this full is closed and handed to the flush thread.
inline constexpr size_t kBufferWakeLength = kBufferBlockLength / 3;  // 51200
// Closed blocks still waiting in memory from this size on are written by the writer itself.
inline constexpr size_t kBufferWriteOutLength = kBufferBlockLength * 4 / 5;  // 122880
inline constexpr size_t kLineLength = 16 * 1024;  // one formatted record, saved recursion text
inline constexpr size_t kTipsLength = 4096;
inline constexpr int kMaxRecursionDepth = 10;

inline constexpr long kFlushIntervalMs = 15 * 60 * 1000;
inline constexpr long kCleanupDelayMs = 2 * 60 * 1000;
inline constexpr long kMoveDelayMs = 3 * 60 * 1000;
inline constexpr long kReleaseDelayMs = 5000;

inline constexpr int64_t kClockJumpSeconds = 300;
inline constexpr uint64_t kMinCacheFreeSpace = 1024ull * 1024 * 1024;

}  // namespace tarn::log
