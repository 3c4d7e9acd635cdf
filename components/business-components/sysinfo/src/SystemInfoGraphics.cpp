#include <cstdio>
#include <sstream>

#include "FactFiles.h"
#include "KestromSysInfo/SystemInfo.h"

using namespace kestrom::sysinfo;

namespace {

constexpr uint64_t kVendorAMD = 0x1002;
constexpr uint64_t kVendorApple = 0x106B;
constexpr uint64_t kVendorNVIDIA = 0x10DE;
constexpr uint64_t kVendorIntel = 0x8086;

// PCI class 0x03xxxx: display controllers (VGA, XGA, 3D, other).
bool isDisplayController(const std::filesystem::path& device) {
    auto pciClass = readFactNumber(device / "class");
    return pciClass && (*pciClass >> 16) == 0x03;
}

std::vector<std::filesystem::path> displayDevices(const std::filesystem::path& pciDevices) {
    std::vector<std::filesystem::path> found;
    for (const auto& device : sortedEntries(pciDevices)) {
        if (isDisplayController(device)) found.push_back(device);
    }
    return found;
}

std::string hex4(uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(value & 0xFFFFFFFFu));
    return text;
}

std::optional<uint64_t> idOf(const std::filesystem::path& file) {
    auto value = readFactNumber(file);
    if (!value) return std::nullopt;
    return *value & 0xFFFFFFFFu;
}

// The device's name in the PCI ID database, when the machine has one.
std::optional<std::string> pciDeviceName(const std::filesystem::path& root, uint64_t vendor,
                                         uint64_t device) {
    for (const char* database : {"usr/share/misc/pci.ids", "usr/share/hwdata/pci.ids"}) {
        auto text = readFactFile(root / database);
        if (!text) continue;
        char vendorKey[8], deviceKey[8];
        std::snprintf(vendorKey, sizeof vendorKey, "%04x", static_cast<unsigned>(vendor));
        std::snprintf(deviceKey, sizeof deviceKey, "%04x", static_cast<unsigned>(device));
        std::istringstream lines(*text);
        bool inVendor = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] == '#') continue;
            if (line[0] != '\t') {
                inVendor = line.rfind(vendorKey, 0) == 0 && line.size() > 4 && line[4] == ' ';
                continue;
            }
            if (inVendor && line.size() > 6 && line[1] != '\t' &&
                line.compare(1, 4, deviceKey) == 0) {
                return trim(line.substr(5));
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The version of the kernel module bound to the device, when the module states one.
std::optional<std::string> driverVersionOf(const std::filesystem::path& root,
                                           const std::filesystem::path& device) {
    std::error_code error;
    auto driver = std::filesystem::read_symlink(device / "driver", error);
    if (error) return std::nullopt;
    return readFactValue(root / "sys/module" / driver.filename() / "version");
}

}  // namespace

bool SystemInfo::isDiscreteGPU(const std::filesystem::path& device) const {
    auto vendor = idOf(device / "vendor");
    return vendor && (*vendor == kVendorAMD || *vendor == kVendorNVIDIA);
}

SystemInfo::GPUInfo SystemInfo::getGPUInfo() const {
    GPUInfo info;
    auto devices = displayDevices(under("sys/bus/pci/devices"));
    if (devices.empty()) return info;
    const auto& device = devices.front();
    auto vendor = idOf(device / "vendor");
    auto id = idOf(device / "device");
    if (vendor && id) info.model = pciDeviceName(source_.root, *vendor, *id).value_or(info.model);
    info.driver = driverVersionOf(source_.root, device).value_or(info.driver);
    info.discrete = isDiscreteGPU(device);
    return info;
}

SystemInfo::GraphicsInfos SystemInfo::getGraphicsInfos() const {
    std::vector<GraphicsInfoBase> records;
    for (const auto& device : displayDevices(under("sys/bus/pci/devices"))) {
        GraphicsInfoBase record{"Unknown", "Unknown", "Unknown", "Unknown",
                                "Unknown", "Unknown", "Unknown"};
        auto vendor = idOf(device / "vendor");
        auto id = idOf(device / "device");
        if (vendor && id) {
            record.model = pciDeviceName(source_.root, *vendor, *id).value_or(record.model);
        }
        record.driverVersion = driverVersionOf(source_.root, device).value_or(record.driverVersion);
        if (vendor) {
            record.vendorId = hex4(*vendor);
            switch (*vendor) {
                case kVendorAMD:
                    record.vendor = "AMD";
                    break;
                case kVendorApple:
                    record.vendor = "Apple";
                    break;
                case kVendorNVIDIA:
                    record.vendor = "NVIDIA";
                    break;
                case kVendorIntel:
                    record.vendor = "Intel";
                    break;
                default:
                    break;
            }
        }
        if (id) record.deviceId = hex4(*id);
        records.push_back(std::move(record));
    }

    GraphicsInfos infos;
    if (records.empty()) return infos;
    infos.primary = records[0];
    if (records.size() >= 2) {
        auto withoutGL = [](GraphicsInfoBase record) {
            record.openglVersion.clear();
            return record;
        };
        if (!(withoutGL(records[0]) == withoutGL(records[1]))) infos.secondary = records[1];
    }
    return infos;
}
