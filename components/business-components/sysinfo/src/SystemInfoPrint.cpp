#include <iostream>

#include "KestromSysInfo/SystemInfo.h"

namespace {

const char* yesNo(bool value) { return value ? "Yes" : "No"; }

void printGraphics(std::ostream& out, const SystemInfo::GraphicsInfoBase& record) {
    out << "  Model: " << record.model << std::endl;
    out << "  Driver Version: " << record.driverVersion << std::endl;
    out << "  OpenGL Version: " << record.openglVersion << std::endl;
    out << "  Vendor: " << record.vendor << std::endl;
    out << "  Device ID: " << record.deviceId << std::endl;
    out << "  Driver Date: " << record.driverDate << std::endl;
    out << "  Vendor ID: " << record.vendorId << std::endl;
}

}  // namespace

void SystemInfo::printSystemInfo() const { printSystemInfo(std::cout); }

void SystemInfo::printSystemInfo(std::ostream& out) const {
    out << "=== System Information ===" << std::endl;
    out << "OS: " << getOSVersion() << std::endl;
    CPUInfo cpu = getCPUInfo();
    out << "CPU: " << cpu.brand << " (" << cpu.cpuType << "), " << cpu.coreCount << " cores"
        << (cpu.isAppleSilicon ? " [Apple Silicon]" : "") << std::endl;
    out << "Processor Count: " << getProcessorCount() << std::endl;
    GPUInfo gpu = getGPUInfo();
    out << "GPU Model: " << gpu.model << std::endl;
    out << "GPU Driver Version: " << gpu.driver << std::endl;
    out << "GPU Discrete: " << (gpu.discrete ? "ture" : "false") << std::endl;
    MemoryInfo memory = getMemoryInfo();
    out << "Memory Total: " << formatBytes(memory.total) << std::endl;
    out << "Memory Used: " << formatBytes(memory.used) << std::endl;
    out << "Memory Free: " << formatBytes(memory.free) << std::endl;
    DiskInfo disk = getDiskInfo();
    out << "Disk Total: " << formatBytes(disk.total) << std::endl;
    out << "Disk Used: " << formatBytes(disk.used) << std::endl;
    out << "Disk Free: " << formatBytes(disk.free) << std::endl;
    out << "Boot Time: " << getBootTime() << std::endl;
    out << "Boot Uptime: " << getBootUptime() << std::endl;
    out << "Boot Time UTC(ms): " << getBootTimeStamp() * 1000 << std::endl;
    for (const auto& battery : getBatteryInfo()) {
        out << "Power Source " << battery.name << ":" << std::endl;
        out << "  Charge Level: " << battery.level << "%" << std::endl;
        out << "  Is Charging: " << yesNo(battery.isCharging) << std::endl;
        out << "  Is Powered by AC: " << yesNo(battery.isPoweredByAC) << std::endl;
        out << "  Is Low Power Mode: " << yesNo(battery.isLowPowerMode) << std::endl;
    }
    MotherboardInfo board = getMotherboardInfo();
    out << "Motherboard Manufacturer: " << board.manufacturer << std::endl;
    out << "Motherboard Model: " << board.model << std::endl;
    out << "Motherboard Serial Number: " << board.serialNumber << std::endl;
    out << "Motherboard Version: " << board.version << std::endl;
    out << "Hostname: " << getHostname() << std::endl;
    GraphicsInfos graphics = getGraphicsInfos();
    out << "Primary Graphics:" << std::endl;
    printGraphics(out, graphics.primary);
    if (graphics.secondary) {
        out << "Vice Graphics:" << std::endl;
        printGraphics(out, *graphics.secondary);
    }
}
