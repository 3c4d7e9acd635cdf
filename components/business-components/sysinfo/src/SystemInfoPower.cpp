#include <system_error>

#include "FactFiles.h"
#include "KestromSysInfo/SystemInfo.h"

using namespace kestrom::sysinfo;

namespace {

enum class SourceState { ACPower, BatteryPower, Unknown };

struct PowerSnapshot {
    struct Source {
        std::string name;
        std::filesystem::path folder;
        bool internalBattery = false;
    };
    std::vector<Source> sources;  // batteries of the machine and UPSes
    bool externalPowerOnline = false;
};

// Nothing when the machine has no power-supply class at all.
std::optional<PowerSnapshot> takeSnapshot(const std::filesystem::path& classFolder) {
    std::error_code error;
    if (!std::filesystem::is_directory(classFolder, error)) return std::nullopt;
    PowerSnapshot snapshot;
    for (const auto& folder : sortedEntries(classFolder)) {
        std::string type = readFactValue(folder / "type").value_or("");
        if (type == "Mains" || type.rfind("USB", 0) == 0) {
            if (readFactValue(folder / "online") == "1") snapshot.externalPowerOnline = true;
        } else if (type == "Battery") {
            // Batteries of a mouse or a keyboard are not the machine's power source.
            if (readFactValue(folder / "scope") == "Device") continue;
            snapshot.sources.push_back({folder.filename().string(), folder, true});
        } else if (type == "UPS") {
            snapshot.sources.push_back({folder.filename().string(), folder, false});
        }
    }
    return snapshot;
}

SourceState stateOf(const PowerSnapshot& snapshot, const PowerSnapshot::Source& source) {
    if (snapshot.externalPowerOnline) return SourceState::ACPower;
    if (readFactValue(source.folder / "status") == "Discharging") return SourceState::BatteryPower;
    return SourceState::Unknown;
}

// The firmware's platform profile; nothing where the machine has none.
std::optional<bool> lowPowerMode(const std::filesystem::path& root) {
    auto profile = readFactValue(root / "sys/firmware/acpi/platform_profile");
    if (!profile) return std::nullopt;
    return *profile == "low-power";
}

}  // namespace

std::vector<SystemInfo::BatteryInfo> SystemInfo::getBatteryInfo() const {
    std::vector<BatteryInfo> batteries;
    auto snapshot = takeSnapshot(under("sys/class/power_supply"));
    if (!snapshot) return batteries;
    bool lowPower = lowPowerMode(source_.root).value_or(false);
    for (const auto& source : snapshot->sources) {
        BatteryInfo battery;
        battery.name = source.name;
        auto capacity = readFactNumber(source.folder / "capacity");
        battery.level = capacity ? static_cast<int32_t>(*capacity) : 0;
        battery.isCharging = readFactValue(source.folder / "status") == "Charging";
        battery.isLowPowerMode = lowPower;
        battery.isPoweredByAC = stateOf(*snapshot, source) == SourceState::ACPower;
        batteries.push_back(std::move(battery));
    }
    return batteries;
}

SystemInfo::PowerInfo SystemInfo::getPowerInfo() const {
    PowerInfo info;
    auto snapshot = takeSnapshot(under("sys/class/power_supply"));
    if (!snapshot) return info;
    bool onAC = false;
    bool onBattery = false;
    for (const auto& source : snapshot->sources) {
        if (source.internalBattery) info.isLaptop = true;
        SourceState state = stateOf(*snapshot, source);
        onAC = onAC || state == SourceState::ACPower;
        onBattery = onBattery || state == SourceState::BatteryPower;
    }
    info.acStatus = onAC ? 1 : onBattery ? 0 : 255;
    auto lowPower = lowPowerMode(source_.root);
    info.powerStrategy = !lowPower ? 0 : *lowPower ? 1 : 2;
    return info;
}
