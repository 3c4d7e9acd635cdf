#pragma once
// The model records the system information facade hands out, one per kind of fact.
//
//   QANCPUInfo cpu = QANSystemInfoHelper::sharedInstance().getCPUInfo();
//   if (cpu.vendor() == 4) useAppleSiliconPath();

#include <cstdint>
#include <optional>
#include <string>

struct QANCPUInfo {
    std::string brand;
    int64_t coreCount = 0;
    std::string cpuType;
    bool isAppleSilicon = false;
    std::string architecture;
    int64_t logicCoreNumber = 0;
    std::string specialInstruction;

    // 0 when the CPU type is "Unknown", 4 for Apple silicon, 1 otherwise.
    int64_t vendor() const;
};

struct QANGPUInfo {
    std::string model;
    std::string driver;
    bool discrete = false;
};

struct QANDiskInfo {
    uint64_t total = 0;
    uint64_t free = 0;
    uint64_t used = 0;
    bool isSSD = false;
};

struct QANMotherboardInfo {
    std::string manufacturer;
    std::string model;
    std::string serialNumber;
    std::string version;
};

struct QANGraphicsInfo {
    std::string driverVersion;
    std::string model;
    std::string openglVersion;
    std::string vendor;
    std::string deviceId;
    std::string driverDate;
    std::string vendorId;
};

struct QANGraphicsInfos {
    QANGraphicsInfo primaryGraphics;
    std::optional<QANGraphicsInfo> viceGraphics;
};

struct QANPowerInfo {
    bool isLaptop = false;
    int64_t acStatus = 255;     // 1 on AC power, 0 on battery, 255 unknown
    int64_t powerStrategy = 0;  // 1 low-power mode on, 2 off, 0 unknown
};
