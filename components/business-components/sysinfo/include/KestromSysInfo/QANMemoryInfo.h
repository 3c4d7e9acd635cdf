#pragma once
// One reading of the machine's memory: page classes in bytes, shares and a pressure level.
//
//   QANMemoryInfo memory = QANSystemInfoHelper::sharedInstance().getMemoryInfo();
//   log(memory.description());     // "<QANMemoryInfo: 总量=16.00 GB, ...>"

#include <cstdint>
#include <string>

struct QANMemoryInfo {
    uint64_t total = 0;
    uint64_t used = 0;
    uint64_t available = 0;
    uint64_t freeMemory = 0;
    uint64_t activeMemory = 0;
    uint64_t inactiveMemory = 0;
    uint64_t wiredMemory = 0;
    uint64_t speculativeMemory = 0;
    uint64_t purgeableMemory = 0;
    uint64_t compressedMemory = 0;
    uint64_t externalMemory = 0;
    uint64_t internalMemory = 0;
    uint64_t appMemory = 0;
    uint64_t stressNgAvailable = 0;
    double stressNgAvailablePercentage = 0;
    double usedPercentage = 0;
    double availablePercentage = 0;
    int64_t memoryPressure = 0;

    // "%llu B" below 1 KiB, "%.1f KB", "%.1f MB", else "%.2f GB".
    static std::string formatBytes(uint64_t bytes);
    std::string totalFormatted() const { return formatBytes(total); }
    std::string availableFormatted() const { return formatBytes(available); }
    std::string usedFormatted() const { return formatBytes(used); }
    std::string stressNgAvailableFormatted() const { return formatBytes(stressNgAvailable); }
    std::string description() const;

    // Fills the three shares from the byte counts (all stay 0 when `total` is 0) and the
    // pressure level from the available share.
    void computeShares();
    // 0 at 50 % available or more, then 25, 50, 75, and 100 below 10 %.
    static int64_t pressureForAvailablePercentage(double availablePercentage);
};
