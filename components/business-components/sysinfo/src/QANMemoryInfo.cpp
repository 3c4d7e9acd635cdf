#include "KestromSysInfo/QANMemoryInfo.h"

#include <cstdio>

std::string QANMemoryInfo::formatBytes(uint64_t bytes) {
    constexpr uint64_t kKB = 1024;
    constexpr uint64_t kMB = 1024 * kKB;
    constexpr uint64_t kGB = 1024 * kMB;
    char text[64];
    if (bytes < kKB) {
        std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    } else if (bytes < kMB) {
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / kKB);
    } else if (bytes < kGB) {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / kMB);
    } else {
        std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / kGB);
    }
    return text;
}

std::string QANMemoryInfo::description() const {
    char text[512];
    std::snprintf(text, sizeof text,
                  "<QANMemoryInfo: 总量=%s, 可用=%s (%.1f%%), 已用=%s (%.1f%%), stress-ng可用=%s "
                  "(%.1f%%), 压力=%ld>",
                  totalFormatted().c_str(), availableFormatted().c_str(), availablePercentage,
                  usedFormatted().c_str(), usedPercentage, stressNgAvailableFormatted().c_str(),
                  stressNgAvailablePercentage, static_cast<long>(memoryPressure));
    return text;
}

void QANMemoryInfo::computeShares() {
    if (total != 0) {
        double whole = static_cast<double>(total);
        usedPercentage = static_cast<double>(used) / whole * 100;
        availablePercentage = static_cast<double>(available) / whole * 100;
        stressNgAvailablePercentage = static_cast<double>(stressNgAvailable) / whole * 100;
    }
    memoryPressure = pressureForAvailablePercentage(availablePercentage);
}

int64_t QANMemoryInfo::pressureForAvailablePercentage(double availablePercentage) {
    if (availablePercentage >= 50) return 0;
    if (availablePercentage >= 30) return 25;
    if (availablePercentage >= 20) return 50;
    if (availablePercentage >= 10) return 75;
    return 100;
}
