#include "KestromSysInfo/SystemInfo.h"

#include <cstdio>
#include <ctime>
#include <sstream>

#include "FactFiles.h"

using namespace kestrom::sysinfo;

namespace {

constexpr uint64_t kKiB = 1024;

std::optional<uint64_t> meminfoKiB(const std::map<std::string, std::string>& values,
                                   const std::string& key) {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    std::string number = found->second.substr(0, found->second.find(' '));
    return parseNumber(number);
}

std::map<std::string, std::string> osRelease(const std::filesystem::path& root) {
    auto text = readFactFile(root / "etc/os-release");
    if (!text) text = readFactFile(root / "usr/lib/os-release");
    auto values = parseKeyValueLines(text.value_or(""), '=');
    for (auto& [key, value] : values) {
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
    }
    return values;
}

std::string dmiText(const std::filesystem::path& file) {
    return readFactValue(file).value_or("Unknown");
}

}  // namespace

const SystemInfo& SystemInfo::getInstance() {
    static const SystemInfo instance(SystemInfoSource::system());
    return instance;
}

SystemInfo::SystemInfo(SystemInfoSource source) : source_(std::move(source)) {}

std::filesystem::path SystemInfo::under(const std::string& path) const {
    return source_.root / path;
}

SystemInfo::MemoryInfo SystemInfo::getMemoryInfo() const {
    MemoryInfo info;
    auto text = readFactFile(under("proc/meminfo"));
    if (!text) return info;
    auto values = parseKeyValueLines(*text, ':');
    auto total = meminfoKiB(values, "MemTotal");
    auto free = meminfoKiB(values, "MemFree");
    if (!total || !free) return info;
    info.total = *total * kKiB;
    info.free = *free * kKiB;
    info.used = info.total > info.free ? info.total - info.free : 0;
    return info;
}

SystemInfo::DiskInfo SystemInfo::getDiskInfo() const {
    DiskInfo info;
    if (auto volume = source_.rootVolume ? source_.rootVolume() : std::nullopt) {
        info.total = volume->fragmentSize * volume->blocks;
        info.free = volume->fragmentSize * volume->freeBlocks;
        info.used = info.total > info.free ? info.total - info.free : 0;
    }
    info.isSSD = checkIfSSD();
    return info;
}

bool SystemInfo::checkIfSSD() const {
    auto device = source_.rootDevice ? source_.rootDevice() : std::nullopt;
    if (!device) return false;
    std::error_code error;
    auto link = under("sys/dev/block/" + std::to_string(device->major) + ":" +
                      std::to_string(device->minor));
    auto folder = std::filesystem::canonical(link, error);
    if (error) return false;
    // A partition has no queue of its own; the disk that holds it does.
    if (std::filesystem::exists(folder / "partition", error)) folder = folder.parent_path();
    return readFactValue(folder / "queue/rotational") == "0";
}

std::string SystemInfo::getHostname() const {
    auto name = source_.hostname ? source_.hostname() : std::nullopt;
    return name ? *name : "Unknown";
}

std::string SystemInfo::getCurrentUserName() const {
    auto names = source_.user ? source_.user() : std::nullopt;
    if (names && !names->shortName.empty()) return names->shortName;
    return "Unknown";
}

std::string SystemInfo::getCurrentFullUserName() const {
    auto names = source_.user ? source_.user() : std::nullopt;
    if (names && !names->fullName.empty()) return names->fullName;
    return getCurrentUserName();
}

std::string SystemInfo::formatBytes(uint64_t bytes) {
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %s", value, units[unit]);
    return text;
}

std::string SystemInfo::getOSVersion() const {
    auto release = osRelease(source_.root);
    auto found = release.find("VERSION_ID");
    if (found == release.end() || found->second.empty()) return "Unknown";
    std::vector<std::string> parts;
    std::istringstream pieces(found->second);
    for (std::string piece; std::getline(pieces, piece, '.');) parts.push_back(piece);
    std::string version = parts[0] + "." + (parts.size() > 1 ? parts[1] : "0");
    if (parts.size() > 2) {
        auto patch = parseNumber(parts[2]);
        if (!patch || *patch > 0) version += "." + parts[2];
    }
    return version;
}

std::string SystemInfo::getOSVersionString() const {
    auto release = osRelease(source_.root);
    auto found = release.find("PRETTY_NAME");
    if (found == release.end() || found->second.empty()) return "Unknown";
    return found->second;
}

int64_t SystemInfo::getBootTimeStamp() const {
    auto text = readFactFile(under("proc/stat"));
    if (text) {
        std::istringstream lines(*text);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("btime ", 0) != 0) continue;
            if (auto seconds = parseNumber(line.substr(6))) return static_cast<int64_t>(*seconds);
        }
    }
    return source_.now ? source_.now() : 0;
}

std::string SystemInfo::getBootTime() const {
    int64_t stamp = getBootTimeStamp();
    if (stamp == 0) return "Unknown";
    std::time_t seconds = static_cast<std::time_t>(stamp);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return "Unknown";
    char text[80];
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return "Unknown";
    return text;
}

std::string SystemInfo::getBootUptime() const {
    int64_t now = source_.now ? source_.now() : 0;
    long long s = now - getBootTimeStamp();
    if (s < 1) return "Unknown";
    char text[128];
    std::snprintf(text, sizeof text, "%lld天%ld小时%ld分钟%lld秒", s / 86400,
                  static_cast<long>((s % 86400) / 3600), static_cast<long>((s % 3600) / 60),
                  s % 60);
    return text;
}

int64_t SystemInfo::getBootTimeUtcMsec() const { return getBootTimeStamp() * 1000; }

std::string SystemInfo::getHardwareUUID() const {
    return dmiText(under("sys/class/dmi/id/product_uuid"));
}

SystemInfo::MotherboardInfo SystemInfo::getMotherboardInfo() const {
    MotherboardInfo info;
    auto dmi = under("sys/class/dmi/id");
    info.manufacturer = dmiText(dmi / "sys_vendor");
    info.model = dmiText(dmi / "product_name");
    info.serialNumber = dmiText(dmi / "product_serial");
    info.version = dmiText(dmi / "product_version");
    return info;
}
