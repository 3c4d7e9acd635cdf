#include "StorvaneMainWindow/FirstDrawProbe.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

void noteFirstDrawForBenchmark() {
    static std::atomic<bool> noted{false};
    const char* file = std::getenv("QAN_BENCH_FIRST_DRAW_FILE");
    if (!file || !*file || noted.exchange(true)) return;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long nanoseconds = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    const std::string partial = std::string(file) + ".part";
    if (FILE* out = std::fopen(partial.c_str(), "w")) {
        std::fprintf(out, "%lld\n", nanoseconds);
        if (std::fclose(out) == 0) std::rename(partial.c_str(), file);
    }
}
