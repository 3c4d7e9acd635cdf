#pragma once
// Error codes the engine queues fail their waiting requests with, sent to each requester as
// its `error_code`.

#include <cstdint>

namespace servalo::engine {

inline constexpr int64_t kEngineStartTimeout = 1001;  // not ready within the start time
inline constexpr int64_t kEngineFailed = 1005;        // the engine broadcast "engineFailed"
inline constexpr int64_t kEngineStartFailed = 1006;   // start result -1
inline constexpr int64_t kEngineUnsupportedDataFormat = 1007;  // start result -3
inline constexpr int64_t kEngineStoreInBackground = 1008;      // start result -2
inline constexpr int64_t kEngineStoreMismatch = 1009;          // start result -4
// The exclusivity check refused, the user cancelled (start result -5) or the store left with
// the check pending.
inline constexpr int64_t kEngineStartRefused = 1010;

}  // namespace servalo::engine
