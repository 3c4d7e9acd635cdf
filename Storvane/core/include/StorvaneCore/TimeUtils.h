#pragma once
// Time stamps as the store writes them, and the platform's absolute time.
//
//   std::string stamp = TimeUtils::getCurrentTimeFormat();   // "20260527143005", local time
//   double now = TimeUtils::absoluteTimeNow();                // seconds since 2001-01-01 UTC

#include <ctime>
#include <string>

class TimeUtils {
  public:
    // Seconds between 1970-01-01 and 2001-01-01, the reference date of absolute time.
    static constexpr double kAbsoluteTimeIntervalSince1970 = 978307200.0;

    // The current local time as "yyyyMMddHHmmss".
    static std::string getCurrentTimeFormat();
    // A time in local time with a strftime format.
    static std::string formatLocalTime(std::time_t time, const char* format);

    static double unixTimeNow();      // seconds since 1970
    static double absoluteTimeNow();  // seconds since 2001
};
