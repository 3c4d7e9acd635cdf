#include "StorvaneCore/LaunchEarlyTimeRecorder.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "StorvaneCore/TimeUtils.h"

namespace {

// Taken while the program's static objects are made, before main.
const double gLoadTime = TimeUtils::absoluteTimeNow();

std::string readFile(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

double milliseconds(double seconds) { return std::trunc(seconds * 1000); }

}  // namespace

std::optional<double> LaunchEarlyTimeRecorder::processStartFromProc(const std::string& pidStat,
                                                                    const std::string& systemStat,
                                                                    long ticksPerSecond) {
    // The command name in parentheses may hold spaces: fields are counted after its ")".
    const std::size_t close = pidStat.rfind(')');
    if (close == std::string::npos || ticksPerSecond <= 0) return std::nullopt;
    std::istringstream fields(pidStat.substr(close + 1));
    std::string field;
    unsigned long long startTicks = 0;
    // After the name come the state (field 3) ... the start time is field 22.
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field)) return std::nullopt;
        if (index == 22) {
            char* end = nullptr;
            startTicks = std::strtoull(field.c_str(), &end, 10);
            if (*end != '\0') return std::nullopt;
        }
    }
    std::istringstream lines(systemStat);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("btime ", 0) != 0) continue;
        const double bootTime = std::strtod(line.c_str() + 6, nullptr);
        if (bootTime <= 0) return std::nullopt;
        return bootTime + static_cast<double>(startTicks) / static_cast<double>(ticksPerSecond) -
               TimeUtils::kAbsoluteTimeIntervalSince1970;
    }
    return std::nullopt;
}

double LaunchEarlyTimeRecorder::processStartTime() {
    static const double start = processStartFromProc(readFile("/proc/self/stat"),
                                                     readFile("/proc/stat"), sysconf(_SC_CLK_TCK))
                                    .value_or(-1);
    return start;
}

double LaunchEarlyTimeRecorder::processStartTimeInMilliseconds() {
    return milliseconds(processStartTime());
}

double LaunchEarlyTimeRecorder::objCLoadTime() { return gLoadTime; }

double LaunchEarlyTimeRecorder::objCLoadTimeInMilliseconds() { return milliseconds(gLoadTime); }

nlohmann::json LaunchEarlyTimeRecorder::earlyTimestampsReport() {
    return {{"processStart_ms", processStartTimeInMilliseconds()},
            {"objcLoad_ms", objCLoadTimeInMilliseconds()}};
}
