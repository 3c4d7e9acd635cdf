#include "StorvaneCore/TimeUtils.h"

#include <chrono>

std::string TimeUtils::getCurrentTimeFormat() {
    return formatLocalTime(std::time(nullptr), "%Y%m%d%H%M%S");
}

std::string TimeUtils::formatLocalTime(std::time_t time, const char* format) {
    std::tm local{};
    if (!localtime_r(&time, &local)) return "";
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

double TimeUtils::unixTimeNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double TimeUtils::absoluteTimeNow() { return unixTimeNow() - kAbsoluteTimeIntervalSince1970; }
