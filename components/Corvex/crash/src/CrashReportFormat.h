#pragma once
// The crash report file, written by the signal handler and read at the next start:
//
//   time=<seconds since 1970>\n
//   signal=<number>\n
//   name=<signal name>\n
//   reason=<description>\n
//   clientTag=<device id>\n
//   attachment=<byte count>\n<bytes>\n
//   stack\n<one frame per line to the end>
//
// A file that does not follow it is left out as a whole.

#include <optional>
#include <string>

#include "crash/CrellCrashReport.h"

namespace crell_internal {

inline constexpr char kPendingReportName[] = "pending.crash";
inline constexpr char kLastReportName[] = "last.crash";

std::optional<CrellCrashReport> parseCrashReport(const std::string& text);

}  // namespace crell_internal
