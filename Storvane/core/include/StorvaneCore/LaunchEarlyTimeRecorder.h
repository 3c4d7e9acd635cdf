#pragma once
// The two earliest time stamps of a launch, taken before the application object exists: when
// the process was created and when this library was loaded.
//
//   double created = LaunchEarlyTimeRecorder::processStartTime();   // seconds since 2001, or -1
//   nlohmann::json early = LaunchEarlyTimeRecorder::earlyTimestampsReport();
//
// The process start is the kernel's start time of this process (/proc/self/stat) plus the boot
// time (/proc/stat), computed once; the load time is taken by a static initialiser, before
// main runs.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class LaunchEarlyTimeRecorder {
  public:
    // Seconds since 2001-01-01; -1 when it cannot be read.
    static double processStartTime();
    static double processStartTimeInMilliseconds();
    static double objCLoadTime();
    static double objCLoadTimeInMilliseconds();
    // {"processStart_ms": ..., "objcLoad_ms": ...}
    static nlohmann::json earlyTimestampsReport();

    // The start time (seconds since 2001) from the texts of /proc/<pid>/stat and /proc/stat
    // and the clock ticks per second; none when either cannot be read.
    static std::optional<double> processStartFromProc(const std::string& pidStat,
                                                      const std::string& systemStat,
                                                      long ticksPerSecond);
};
