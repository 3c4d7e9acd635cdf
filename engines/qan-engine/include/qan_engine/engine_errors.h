#pragma once
// The codes the stand-in engine puts into `error_code` of its answers; the text goes to info
// "error". -1023 is the code shortcut processes read as "the app is not installed".

#include <cstdint>

namespace qan_engine {

inline constexpr int64_t kEngineErrorNotInstalled = -1023;
inline constexpr int64_t kEngineErrorBadRequest = -1100;   // a required info key is missing
inline constexpr int64_t kEngineErrorFileMissing = -1101;  // the package file is not there
inline constexpr int64_t kEngineErrorBadPackage = -1102;   // its names could not be read
inline constexpr int64_t kEngineErrorRecord = -1103;       // the install record is unusable
inline constexpr int64_t kEngineErrorToolMissing = -1104;  // wine is not installed
inline constexpr int64_t kEngineErrorStartFailed = -1105;  // the program did not start
inline constexpr int64_t kEngineErrorDiskInfo = -1106;     // the data folder's volume unreadable

}  // namespace qan_engine
