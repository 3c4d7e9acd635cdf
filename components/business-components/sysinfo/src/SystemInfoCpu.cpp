#include <set>
#include <sstream>
#include <string>

#include "FactFiles.h"
#include "KestromSysInfo/SystemInfo.h"

using namespace kestrom::sysinfo;

namespace {

enum class CpuFamily { Unreadable, Arm64, X86, PowerPC, Other };

CpuFamily familyOf(const std::string& machine) {
    if (machine.empty()) return CpuFamily::Unreadable;
    if (machine == "aarch64" || machine == "arm64") return CpuFamily::Arm64;
    if (machine == "x86_64" || machine == "i386" || machine == "i486" || machine == "i586" ||
        machine == "i686") {
        return CpuFamily::X86;
    }
    if (machine == "ppc64" || machine == "ppc64le") return CpuFamily::PowerPC;
    return CpuFamily::Other;
}

// What /proc/cpuinfo says about the first processor, and how many processors it lists.
struct CpuInfoFile {
    bool readable = false;
    uint32_t processors = 0;
    std::optional<std::string> brandString;
    std::optional<std::string> flags;
};

CpuInfoFile readCpuInfo(const std::filesystem::path& file) {
    CpuInfoFile parsed;
    auto text = readFactFile(file);
    if (!text) return parsed;
    parsed.readable = true;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        auto at = line.find(':');
        if (at == std::string::npos) continue;
        std::string key = trim(line.substr(0, at));
        std::string value = trim(line.substr(at + 1));
        if (key == "processor") {
            ++parsed.processors;
        } else if (key == "model name" && !parsed.brandString && !value.empty()) {
            // The buffer of the brand string holds 255 bytes and a terminator.
            parsed.brandString = value.substr(0, 255);
        } else if (key == "flags" && !parsed.flags) {
            parsed.flags = value;
        }
    }
    return parsed;
}

// "0-3,6,8-9" -> 7
std::optional<uint32_t> countCpuList(const std::string& list) {
    uint32_t count = 0;
    std::istringstream ranges(list);
    std::string range;
    while (std::getline(ranges, range, ',')) {
        auto dash = range.find('-');
        auto first = parseNumber(range.substr(0, dash));
        auto last = dash == std::string::npos ? first : parseNumber(range.substr(dash + 1));
        if (!first || !last || *last < *first) return std::nullopt;
        count += static_cast<uint32_t>(*last - *first + 1);
    }
    if (count == 0) return std::nullopt;
    return count;
}

std::string vectorExtensions(const std::string& flags) {
    std::set<std::string> present;
    std::istringstream words(flags);
    for (std::string word; words >> word;) present.insert(word);
    std::string joined;
    for (const char* extension : {"avx", "avx2", "avx512f"}) {
        if (!present.count(extension)) continue;
        if (!joined.empty()) joined += ",";
        for (const char* c = extension; *c; ++c) joined += static_cast<char>(std::toupper(*c));
    }
    return joined;
}

std::string x86Brand(const std::string& brandString) {
    if (brandString.find("Intel") != std::string::npos) return "Intel";
    if (brandString.find("AMD") != std::string::npos) return "AMD";
    auto blank = brandString.find(' ');
    if (brandString.empty() || blank == std::string::npos || blank == 0) return "Unknown";
    return brandString.substr(0, blank);
}

}  // namespace

SystemInfo::CPUInfo SystemInfo::getCPUInfo() const {
    CPUInfo info;
    CpuInfoFile cpuinfo = readCpuInfo(under("proc/cpuinfo"));
    std::string brandString = cpuinfo.brandString.value_or("Unknown");
    if (cpuinfo.processors > 0) info.coreCount = cpuinfo.processors;
    auto online = readFactValue(under("sys/devices/system/cpu/online"));
    auto logical = online ? countCpuList(*online) : std::nullopt;
    info.logicCoreNumber = logical.value_or(info.coreCount);

    std::string machine = source_.machine ? source_.machine() : std::string();
    CpuFamily family = familyOf(machine);
    if (!machine.empty()) info.architecture = family == CpuFamily::Arm64 ? "arm64" : machine;

    switch (family) {
        case CpuFamily::Unreadable:
            break;
        case CpuFamily::Arm64:
            if (brandString.find("Apple") != std::string::npos) {
                info.isAppleSilicon = true;
                info.brand = "Apple";
                info.cpuType = brandString == "Unknown" ? "Apple Silicon" : brandString;
            } else {
                info.brand = "Unknown";
                info.cpuType = "ARM64";
            }
            if (info.architecture == "Unknown") info.architecture = "arm64";
            break;
        case CpuFamily::X86:
            if (cpuinfo.flags) info.specialInstruction = vectorExtensions(*cpuinfo.flags);
            info.brand = x86Brand(brandString == "Unknown" ? std::string() : brandString);
            info.cpuType = brandString == "Unknown" ? "x86_64" : brandString;
            if (info.architecture == "Unknown") info.architecture = "x86_64";
            break;
        case CpuFamily::PowerPC:
            info.cpuType = "PowerPC64";
            if (info.architecture == "Unknown") info.architecture = "powerpc64";
            break;
        case CpuFamily::Other:
            break;
    }
    return info;
}

int32_t SystemInfo::getProcessorCount() const {
    return static_cast<int32_t>(readCpuInfo(under("proc/cpuinfo")).processors);
}
