#include "EnvironmentRows.h"

#include <cstdio>

namespace kestrom::windows {

namespace {

std::string batteryStatus(const SystemInfo::BatteryInfo& battery) {
    std::string text = battery.isPoweredByAC ? "⚡" : "";
    text += battery.isCharging ? "充电中" : "未充电";
    return text + " " + std::to_string(battery.level) + "%";
}

}  // namespace

std::string usageText(uint64_t used, uint64_t total, uint64_t available) {
    double percent =
        total == 0 ? 0.0 : static_cast<double>(used) / static_cast<double>(total) * 100.0;
    char share[32];
    std::snprintf(share, sizeof share, "%.1f%%", percent);
    return SystemInfo::formatBytes(used) + " / " + SystemInfo::formatBytes(total) + " (" + share +
           ") | 可用: " + SystemInfo::formatBytes(available);
}

std::vector<EnvironmentItem> batteryItems(const std::vector<SystemInfo::BatteryInfo>& batteries) {
    std::vector<EnvironmentItem> items;
    if (batteries.size() == 1) {
        items.push_back({"电池", batteryStatus(batteries.front())});
        return items;
    }
    for (size_t i = 0; i < batteries.size(); ++i) {
        items.push_back({"电池" + std::to_string(i + 1),
                         batteries[i].name + " | " + batteryStatus(batteries[i])});
    }
    return items;
}

bool isDynamicItem(const std::string& title) {
    return title == "内存空间" || title == "运行时长" || title.rfind("电池", 0) == 0;
}

std::vector<EnvironmentItem> environmentItems(const SystemInfo& info) {
    auto cpu = info.getCPUInfo();
    auto gpu = info.getGPUInfo();
    auto memory = info.getMemoryInfo();
    auto disk = info.getDiskInfo();
    auto board = info.getMotherboardInfo();
    std::vector<EnvironmentItem> items = {
        {"操作系统", info.getOSVersion()},
        {"主机名", info.getHostname()},
        {"CPU型号", cpu.brand},
        {"CPU核心数", std::to_string(static_cast<int>(cpu.coreCount))},
        {"GPU型号", gpu.model},
        {"GPU驱动", gpu.driver},
        {"GPU类型", gpu.discrete ? "独立显卡" : "集成显卡"},
        {"内存空间", usageText(memory.used, memory.total, memory.free)},
        {"磁盘空间", usageText(disk.used, disk.total, disk.free)},
        {"主板厂商", board.manufacturer},
        {"主板型号", board.model},
        {"主板序列号", board.serialNumber},
        {"启动时间", info.getBootTime()},
        {"运行时长", info.getBootUptime()},
    };
    for (auto& item : batteryItems(info.getBatteryInfo())) items.push_back(std::move(item));
    return items;
}

}  // namespace kestrom::windows
