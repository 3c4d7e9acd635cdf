#include "KestromSysInfo/SystemInfo.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeRoot.h"

using sysinfo_test::FakeRoot;

namespace {

struct CpuCase {
    const char* name;
    std::string machine;
    std::string cpuinfo;
    std::string online;  // empty: no file
    SystemInfo::CPUInfo expected;
};

std::string x86Processors(int count, const std::string& model, const std::string& flags) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "processor\t: " + std::to_string(i) + "\n";
        if (!model.empty()) text += "model name\t: " + model + "\n";
        if (!flags.empty()) text += "flags\t\t: " + flags + "\n";
        text += "\n";
    }
    return text;
}

TEST(SystemInfoTest, CpuFactsFollowTheMachineFamily) {
    const std::vector<CpuCase> cases = {
        {"intel with avx and avx2",
         "x86_64",
         x86Processors(4, "Intel(R) Core(TM) i7-9750H CPU @ 2.60GHz", "fpu sse avx avx2 aes"),
         "0-7",
         {"Intel", 4, "Intel(R) Core(TM) i7-9750H CPU @ 2.60GHz", false, "x86_64", 8, "AVX,AVX2"}},
        {"amd with avx-512",
         "x86_64",
         x86Processors(2, "AMD EPYC 9654", "avx avx2 avx512f"),
         "",
         {"AMD", 2, "AMD EPYC 9654", false, "x86_64", 2, "AVX,AVX2,AVX512F"}},
        {"neither maker: first word",
         "x86_64",
         x86Processors(1, "Genuine Processor X", "sse"),
         "",
         {"Genuine", 1, "Genuine Processor X", false, "x86_64", 1, ""}},
        {"brand without blanks",
         "x86_64",
         x86Processors(1, "Mystery", ""),
         "",
         {"Unknown", 1, "Mystery", false, "x86_64", 1, ""}},
        {"no brand string",
         "x86_64",
         x86Processors(2, "", ""),
         "",
         {"Unknown", 2, "x86_64", false, "x86_64", 2, ""}},
        {"apple silicon",
         "aarch64",
         "processor\t: 0\nmodel name\t: Apple M2\n\nprocessor\t: 1\nmodel name\t: Apple M2\n",
         "0-1",
         {"Apple", 2, "Apple M2", true, "arm64", 2, ""}},
        {"other arm64",
         "aarch64",
         "processor\t: 0\nBogoMIPS\t: 50.00\nCPU implementer\t: 0x41\n",
         "",
         {"Unknown", 1, "ARM64", false, "arm64", 1, ""}},
        {"powerpc",
         "ppc64le",
         "processor\t: 0\ncpu\t\t: POWER9\n",
         "",
         {"Unknown", 1, "PowerPC64", false, "ppc64le", 1, ""}},
        {"unknown family",
         "riscv64",
         "processor\t: 0\n",
         "",
         {"Unknown", 1, "Unknown", false, "riscv64", 1, ""}},
        {"machine unreadable, no cpuinfo", "", "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRoot root;
        if (!c.cpuinfo.empty()) root.write("proc/cpuinfo", c.cpuinfo);
        if (!c.online.empty()) root.write("sys/devices/system/cpu/online", c.online + "\n");
        SystemInfo info(root.source(c.machine));
        auto cpu = info.getCPUInfo();
        EXPECT_EQ(cpu.brand, c.expected.brand);
        EXPECT_EQ(cpu.coreCount, c.expected.coreCount);
        EXPECT_EQ(cpu.cpuType, c.expected.cpuType);
        EXPECT_EQ(cpu.isAppleSilicon, c.expected.isAppleSilicon);
        EXPECT_EQ(cpu.architecture, c.expected.architecture);
        EXPECT_EQ(cpu.logicCoreNumber, c.expected.logicCoreNumber);
        EXPECT_EQ(cpu.specialInstruction, c.expected.specialInstruction);
        EXPECT_EQ(info.getProcessorCount(), static_cast<int32_t>(c.expected.coreCount));
    }
}

TEST(SystemInfoTest, FormatBytesUsesBinaryUnitsWithTwoDecimals) {
    const std::vector<std::pair<uint64_t, std::string>> cases = {
        {0, "0.00 B"},     {512, "512.00 B"},       {1023, "1023.00 B"},        {1024, "1.00 KB"},
        {1536, "1.50 KB"}, {1ULL << 30, "1.00 GB"}, {1ULL << 52, "4096.00 TB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(SystemInfo::formatBytes(bytes), text) << bytes;
}

TEST(SystemInfoTest, MemoryComesFromMeminfoAndStaysZeroWithoutIt) {
    FakeRoot root;
    SystemInfo info(root.source());
    auto missing = info.getMemoryInfo();
    EXPECT_EQ(missing.total, 0u);
    EXPECT_EQ(missing.free, 0u);
    EXPECT_EQ(missing.used, 0u);

    root.write("proc/meminfo", "MemTotal:       16384 kB\nMemFree:         4096 kB\n");
    auto memory = info.getMemoryInfo();
    EXPECT_EQ(memory.total, 16384u * 1024);
    EXPECT_EQ(memory.free, 4096u * 1024);
    EXPECT_EQ(memory.used, 12288u * 1024);
}

TEST(SystemInfoTest, DiskFiguresAndSolidStateOfTheRootDevice) {
    struct Case {
        const char* name;
        std::optional<VolumeStats> volume;
        std::string rotational;  // empty: no device folder
        bool partition;
        SystemInfo::DiskInfo expected;
    };
    const std::vector<Case> cases = {
        {"ssd partition",
         VolumeStats{4096, 1000, 250, 200},
         "0",
         true,
         {4096000, 1024000, 3072000, true}},
        {"spinning disk", VolumeStats{512, 10, 10, 0}, "1", false, {5120, 5120, 0, false}},
        {"no statvfs, unknown device", std::nullopt, "", false, {0, 0, 0, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRoot root;
        auto source = root.source();
        source.rootVolume = [volume = c.volume] { return volume; };
        source.rootDevice = [] { return BlockDeviceNumber{8, 1}; };
        if (!c.rotational.empty()) {
            std::string device =
                c.partition ? "devices/pci0/block/sda/sda1" : "devices/pci0/block/sda";
            if (c.partition) root.write("sys/" + device + "/partition", "1\n");
            root.write("sys/devices/pci0/block/sda/queue/rotational", c.rotational + "\n");
            root.link("sys/dev/block/8:1", "../../" + device);
        }
        SystemInfo info(source);
        auto disk = info.getDiskInfo();
        EXPECT_EQ(disk.total, c.expected.total);
        EXPECT_EQ(disk.free, c.expected.free);
        EXPECT_EQ(disk.used, c.expected.used);
        EXPECT_EQ(disk.isSSD, c.expected.isSSD);
    }
}

TEST(SystemInfoTest, OsVersionFromOsRelease) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"VERSION_ID=\"12\"\n", "12.0"},
        {"VERSION_ID=\"22.04\"\n", "22.04"},
        {"VERSION_ID=14.2.1\n", "14.2.1"},
        {"VERSION_ID=15.0.0\n", "15.0"},
        {"NAME=\"Debian GNU/Linux\"\n", "Unknown"},
    };
    for (const auto& [osRelease, expected] : cases) {
        FakeRoot root;
        root.write("etc/os-release",
                   osRelease + "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
        SystemInfo info(root.source());
        EXPECT_EQ(info.getOSVersion(), expected) << osRelease;
        EXPECT_EQ(info.getOSVersionString(), "Debian GNU/Linux 12 (bookworm)");
    }
    FakeRoot empty;
    EXPECT_EQ(SystemInfo(empty.source()).getOSVersionString(), "Unknown");
}

TEST(SystemInfoTest, BootTimeFromProcStatOrNow) {
    const int64_t now = 1700000000;
    FakeRoot root;
    SystemInfo info(root.source("x86_64", now));
    // Without btime the stamp is the current time, so there is no uptime.
    EXPECT_EQ(info.getBootTimeStamp(), now);
    EXPECT_EQ(info.getBootUptime(), "Unknown");
    EXPECT_EQ(info.getBootTimeUtcMsec(), now * 1000);
    EXPECT_NE(info.getBootTime(), "Unknown");

    const int64_t boot = now - (2 * 86400 + 3 * 3600 + 4 * 60 + 5);
    root.write("proc/stat", "cpu  1 2 3\nbtime " + std::to_string(boot) + "\nprocesses 5\n");
    EXPECT_EQ(info.getBootTimeStamp(), boot);
    EXPECT_EQ(info.getBootUptime(), "2天3小时4分钟5秒");
    EXPECT_EQ(info.getBootTimeUtcMsec(), boot * 1000);
    EXPECT_EQ(info.getBootTime().size(), std::string("2023-11-12 12:34:56").size());
}

TEST(SystemInfoTest, BoardFactsAreUnknownWhereDmiIsSilent) {
    FakeRoot root;
    SystemInfo info(root.source());
    auto missing = info.getMotherboardInfo();
    EXPECT_EQ(missing.manufacturer, "Unknown");
    EXPECT_EQ(missing.model, "Unknown");
    EXPECT_EQ(missing.serialNumber, "Unknown");
    EXPECT_EQ(missing.version, "Unknown");
    EXPECT_EQ(info.getHardwareUUID(), "Unknown");

    root.write("sys/class/dmi/id/sys_vendor", "LENOVO\n");
    root.write("sys/class/dmi/id/product_name", "20XW0055GE\n");
    root.write("sys/class/dmi/id/product_version", "ThinkPad X1 Carbon Gen 9\n");
    root.write("sys/class/dmi/id/product_uuid", "4c4c4544-0042-3510-8051-b2c04f4b4d32\n");
    auto board = info.getMotherboardInfo();
    EXPECT_EQ(board.manufacturer, "LENOVO");
    EXPECT_EQ(board.model, "20XW0055GE");
    EXPECT_EQ(board.serialNumber, "Unknown");
    EXPECT_EQ(board.version, "ThinkPad X1 Carbon Gen 9");
    EXPECT_EQ(info.getHardwareUUID(), "4c4c4544-0042-3510-8051-b2c04f4b4d32");
}

struct SupplyFile {
    std::string relative;
    std::string text;
};

TEST(SystemInfoTest, PowerSourcesFromPowerSupplyClass) {
    struct Case {
        const char* name;
        bool classExists;
        std::vector<SupplyFile> files;
        size_t batteries;
        SystemInfo::PowerInfo expected;
        bool firstPoweredByAC;
    };
    const std::vector<Case> cases = {
        {"no power-supply class", false, {}, 0, {false, 255, 0}, false},
        {"desktop without sources", true, {}, 0, {false, 255, 0}, false},
        {"laptop on its charger",
         true,
         {{"AC/type", "Mains"},
          {"AC/online", "1"},
          {"BAT0/type", "Battery"},
          {"BAT0/capacity", "80"},
          {"BAT0/status", "Charging"}},
         1,
         {true, 1, 0},
         true},
        {"laptop on battery in low-power profile",
         true,
         {{"AC/type", "Mains"},
          {"AC/online", "0"},
          {"BAT0/type", "Battery"},
          {"BAT0/capacity", "41"},
          {"BAT0/status", "Discharging"}},
         1,
         {true, 0, 1},
         false},
        {"only a mouse battery",
         true,
         {{"hidpp_battery_0/type", "Battery"},
          {"hidpp_battery_0/scope", "Device"},
          {"hidpp_battery_0/status", "Discharging"}},
         0,
         {false, 255, 0},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRoot root;
        if (c.classExists)
            std::filesystem::create_directories(root.path() / "sys/class/power_supply");
        for (const auto& file : c.files)
            root.write("sys/class/power_supply/" + file.relative, file.text + "\n");
        if (c.expected.powerStrategy == 1)
            root.write("sys/firmware/acpi/platform_profile", "low-power\n");
        SystemInfo info(root.source());
        auto batteries = info.getBatteryInfo();
        ASSERT_EQ(batteries.size(), c.batteries);
        auto power = info.getPowerInfo();
        EXPECT_EQ(power.isLaptop, c.expected.isLaptop);
        EXPECT_EQ(power.acStatus, c.expected.acStatus);
        EXPECT_EQ(power.powerStrategy, c.expected.powerStrategy);
        if (!batteries.empty()) {
            EXPECT_EQ(batteries[0].name, "BAT0");
            EXPECT_EQ(batteries[0].isPoweredByAC, c.firstPoweredByAC);
            EXPECT_EQ(batteries[0].isCharging, c.firstPoweredByAC);
            EXPECT_EQ(batteries[0].isLowPowerMode, c.expected.powerStrategy == 1);
        }
    }
}

TEST(SystemInfoTest, PlatformProfileOtherThanLowPowerMeansLowPowerOff) {
    FakeRoot root;
    std::filesystem::create_directories(root.path() / "sys/class/power_supply");
    root.write("sys/firmware/acpi/platform_profile", "balanced\n");
    EXPECT_EQ(SystemInfo(root.source()).getPowerInfo().powerStrategy, 2);
}

void addPciDevice(const FakeRoot& root, const std::string& address, const std::string& pciClass,
                  const std::string& vendor, const std::string& device) {
    std::string folder = "sys/bus/pci/devices/" + address + "/";
    root.write(folder + "class", pciClass + "\n");
    root.write(folder + "vendor", vendor + "\n");
    root.write(folder + "device", device + "\n");
}

TEST(SystemInfoTest, GraphicsRecordsFromPciDisplayControllers) {
    FakeRoot root;
    SystemInfo info(root.source());
    auto none = info.getGraphicsInfos();
    EXPECT_EQ(none.primary, SystemInfo::GraphicsInfoBase{});
    EXPECT_FALSE(none.secondary);
    EXPECT_EQ(info.getGPUInfo().model, "Unknown");

    addPciDevice(root, "0000:00:00.0", "0x060000", "0x8086", "0x9b61");  // host bridge
    addPciDevice(root, "0000:00:02.0", "0x030000", "0x8086", "0x9bc4");
    addPciDevice(root, "0000:01:00.0", "0x030200", "0x10de", "0x1f91");
    root.write("usr/share/misc/pci.ids",
               "# comment\n8086  Intel Corporation\n\t9bc4  CometLake-H GT2 [UHD Graphics]\n"
               "10de  NVIDIA Corporation\n\t1f91  TU117M [GeForce GTX 1650 Mobile / Max-Q]\n"
               "\t\t17aa 1234  subsystem\n");
    auto graphics = info.getGraphicsInfos();
    EXPECT_EQ(graphics.primary.model, "CometLake-H GT2 [UHD Graphics]");
    EXPECT_EQ(graphics.primary.vendor, "Intel");
    EXPECT_EQ(graphics.primary.vendorId, "0x8086");
    EXPECT_EQ(graphics.primary.deviceId, "0x9bc4");
    EXPECT_EQ(graphics.primary.driverVersion, "Unknown");
    EXPECT_EQ(graphics.primary.openglVersion, "Unknown");
    EXPECT_EQ(graphics.primary.driverDate, "Unknown");
    ASSERT_TRUE(graphics.secondary);
    EXPECT_EQ(graphics.secondary->vendor, "NVIDIA");
    EXPECT_EQ(graphics.secondary->model, "TU117M [GeForce GTX 1650 Mobile / Max-Q]");

    auto gpu = info.getGPUInfo();
    EXPECT_EQ(gpu.model, "CometLake-H GT2 [UHD Graphics]");
    EXPECT_FALSE(gpu.discrete);
    EXPECT_TRUE(info.isDiscreteGPU(root.path() / "sys/bus/pci/devices/0000:01:00.0"));
}

TEST(SystemInfoTest, TwoIdenticalGraphicsDevicesGiveNoSecondRecord) {
    FakeRoot root;
    addPciDevice(root, "0000:03:00.0", "0x030000", "0x1234", "0x1111");
    addPciDevice(root, "0000:04:00.0", "0x030000", "0x1234", "0x1111");
    auto graphics = SystemInfo(root.source()).getGraphicsInfos();
    EXPECT_EQ(graphics.primary.vendor, "Unknown");
    EXPECT_EQ(graphics.primary.vendorId, "0x1234");
    EXPECT_FALSE(graphics.secondary);
}

TEST(SystemInfoTest, PrintedBlockHoldsTheFixedLines) {
    FakeRoot root;
    addPciDevice(root, "0000:01:00.0", "0x030000", "0x1002", "0x73bf");
    root.write("etc/os-release", "VERSION_ID=\"12\"\n");
    root.write("proc/cpuinfo", x86Processors(2, "Intel(R) Xeon(R)", ""));
    auto source = root.source();
    source.hostname = [] { return std::string("builder"); };
    std::ostringstream out;
    SystemInfo(source).printSystemInfo(out);
    std::string text = out.str();
    for (const char* line :
         {"=== System Information ===\n", "OS: 12.0\n", "CPU: Intel (Intel(R) Xeon(R)), 2 cores\n",
          "Processor Count: 2\n", "GPU Discrete: ture\n", "Memory Total: 0.00 B\n",
          "Hostname: builder\n", "Primary Graphics:\n", "  Vendor: AMD\n",
          "Motherboard Manufacturer: Unknown\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(text.find("Power Source "), std::string::npos);
    EXPECT_EQ(text.find("Vice Graphics:"), std::string::npos);
}

TEST(SystemInfoTest, RunningMachineAnswersWithoutFailing) {
    const auto& info = SystemInfo::getInstance();
    EXPECT_GT(info.getProcessorCount(), 0);
    EXPECT_GT(info.getMemoryInfo().total, 0u);
    EXPECT_GT(info.getDiskInfo().total, 0u);
    EXPECT_NE(info.getCurrentUserName(), "");
}

}  // namespace

namespace {

TEST(SystemInfoTest, HostAndUserNamesFallBackToUnknown) {
    struct Case {
        std::optional<std::string> host;
        std::optional<UserNames> user;
        std::string hostname, shortName, fullName;
    };
    const std::vector<Case> cases = {
        {"builder", UserNames{"lan", "Lan Wei"}, "builder", "lan", "Lan Wei"},
        {"builder", UserNames{"lan", ""}, "builder", "lan", "lan"},
        {std::nullopt, std::nullopt, "Unknown", "Unknown", "Unknown"},
    };
    for (const auto& c : cases) {
        FakeRoot root;
        auto source = root.source();
        source.hostname = [host = c.host] { return host; };
        source.user = [user = c.user] { return user; };
        SystemInfo info(source);
        EXPECT_EQ(info.getHostname(), c.hostname);
        EXPECT_EQ(info.getCurrentUserName(), c.shortName);
        EXPECT_EQ(info.getCurrentFullUserName(), c.fullName);
    }
}

}  // namespace
