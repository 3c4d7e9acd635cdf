#pragma once
// A crash report the handler wrote in an earlier run of the program.

#include <cstdint>
#include <string>

struct CrellCrashReport {
    // Seconds since 1970 at the crash.
    int64_t crashTime = 0;
    int signalNumber = 0;
    std::string name;
    std::string reason;
    std::string clientTag;
    std::string attachment;
    std::string callStack;
};
