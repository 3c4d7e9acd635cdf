#include "backend_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace qan_backend {

void backendLog(const std::string& line) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    std::fprintf(stderr, "%s qan-backend: %s\n", stamp, line.c_str());
}

}  // namespace qan_backend
