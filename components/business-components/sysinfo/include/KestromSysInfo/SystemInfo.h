#pragma once
// The one low-level reader of hardware and operating-system facts: CPU, GPU, memory, the root
// volume, the board, power sources, graphics devices, OS version, boot time, host and user.
//
//   const auto& info = SystemInfo::getInstance();
//   SystemInfo::CPUInfo cpu = info.getCPUInfo();
//   std::cout << SystemInfo::formatBytes(info.getMemoryInfo().total);
//
//   // in a test: a fake /proc, /sys and /etc under a folder
//   SystemInfo fake(SystemInfoSource::underRoot(root));
//
// Facts come from /proc, /sys, /etc/os-release, uname, statvfs and the password database.
// Every query reads afresh and never reports an error: a fact the machine does not give keeps
// its unknown value ("Unknown", 0, false or an empty text, as each record says).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Figures of one mounted volume, as statvfs gives them.
struct VolumeStats {
    uint64_t fragmentSize = 0;
    uint64_t blocks = 0;
    uint64_t freeBlocks = 0;       // including those reserved for the superuser
    uint64_t availableBlocks = 0;  // those an ordinary user may take
};

struct BlockDeviceNumber {
    unsigned major = 0;
    unsigned minor = 0;
};

struct UserNames {
    std::string shortName;
    std::string fullName;  // empty when the password database has none
};

// Where SystemInfo takes its facts from; every member may be empty, which reads as unknown.
struct SystemInfoSource {
    std::filesystem::path root{"/"};       // holds proc/, sys/, etc/
    std::function<std::string()> machine;  // uname's machine, e.g. "x86_64", "aarch64"
    std::function<std::optional<std::string>()> hostname;
    std::function<std::optional<UserNames>()> user;
    std::function<std::optional<VolumeStats>()> rootVolume;
    std::function<std::optional<BlockDeviceNumber>()> rootDevice;
    std::function<int64_t()> now;  // seconds since 1970 (UTC)

    // The running machine.
    static SystemInfoSource system();
    // The running machine's uname, names and clock, but /proc, /sys and /etc under `root` and
    // the volume figures of `root` itself.
    static SystemInfoSource underRoot(const std::filesystem::path& root);
};

class SystemInfo {
  public:
    struct CPUInfo {
        std::string brand = "Unknown";
        uint32_t coreCount = 0;
        std::string cpuType = "Unknown";
        bool isAppleSilicon = false;
        std::string architecture = "Unknown";
        uint32_t logicCoreNumber = 0;
        std::string specialInstruction;
    };

    struct GPUInfo {
        std::string model = "Unknown";
        std::string driver = "Unknown";
        bool discrete = false;
    };

    struct MemoryInfo {
        uint64_t total = 0;
        uint64_t used = 0;
        uint64_t free = 0;
    };

    struct DiskInfo {
        uint64_t total = 0;
        uint64_t free = 0;
        uint64_t used = 0;
        bool isSSD = false;
    };

    struct MotherboardInfo {
        std::string manufacturer = "Unknown";
        std::string model = "Unknown";
        std::string serialNumber = "Unknown";
        std::string version = "Unknown";
    };

    struct BatteryInfo {
        std::string name;
        int32_t level = 0;
        bool isCharging = false;
        bool isPoweredByAC = false;
        bool isLowPowerMode = false;
    };

    struct PowerInfo {
        bool isLaptop = false;
        int32_t acStatus = 255;     // 1 on AC power, 0 on battery, 255 unknown
        int32_t powerStrategy = 0;  // 1 low-power mode on, 2 off, 0 unknown
    };

    struct GraphicsInfoBase {
        std::string driverVersion;
        std::string model;
        std::string openglVersion;
        std::string vendor;
        std::string deviceId;
        std::string driverDate;
        std::string vendorId;

        bool operator==(const GraphicsInfoBase&) const = default;
    };

    struct GraphicsInfos {
        GraphicsInfoBase primary;
        std::optional<GraphicsInfoBase> secondary;
    };

    static const SystemInfo& getInstance();

    explicit SystemInfo(SystemInfoSource source);

    CPUInfo getCPUInfo() const;
    GPUInfo getGPUInfo() const;
    // `device` is a PCI device folder (…/sys/bus/pci/devices/<address>).
    bool isDiscreteGPU(const std::filesystem::path& device) const;
    MemoryInfo getMemoryInfo() const;
    DiskInfo getDiskInfo() const;
    bool checkIfSSD() const;
    int32_t getProcessorCount() const;
    std::string getHostname() const;
    std::string getCurrentUserName() const;
    std::string getCurrentFullUserName() const;
    static std::string formatBytes(uint64_t bytes);
    std::string getOSVersion() const;
    std::string getOSVersionString() const;
    int64_t getBootTimeStamp() const;
    std::string getBootTime() const;
    std::string getBootUptime() const;
    int64_t getBootTimeUtcMsec() const;
    std::vector<BatteryInfo> getBatteryInfo() const;
    PowerInfo getPowerInfo() const;
    std::string getHardwareUUID() const;
    MotherboardInfo getMotherboardInfo() const;
    GraphicsInfos getGraphicsInfos() const;
    void printSystemInfo() const;
    void printSystemInfo(std::ostream& out) const;

  private:
    std::filesystem::path under(const std::string& path) const;

    SystemInfoSource source_;
};
