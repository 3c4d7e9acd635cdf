#include "KestromSysInfo/QANSystemInfoHelper.h"

#include <exception>

#include "FactFiles.h"
#include "Guarded.h"
#include "SysInfoLog.h"
#include "qan/dispatch/main_loop.h"

using namespace kestrom::sysinfo;

namespace {

constexpr const char* kTag = "QANSystemInfoHelper";

// The firmware's product name, unless it is one of the texts boards ship unfilled.
std::string marketingNameOf(const std::string& productName) {
    static const char* const placeholders[] = {"Unknown",
                                               "To Be Filled By O.E.M.",
                                               "To be filled by O.E.M.",
                                               "System Product Name",
                                               "Default string",
                                               "Not Applicable",
                                               "None",
                                               "O.E.M."};
    for (const char* placeholder : placeholders) {
        if (productName == placeholder) return "";
    }
    return productName;
}

}  // namespace

QANSystemInfoHelper& QANSystemInfoHelper::sharedInstance() {
    static QANSystemInfoHelper* instance = new QANSystemInfoHelper(Environment{});
    return *instance;
}

QANSystemInfoHelper::QANSystemInfoHelper(Environment environment)
    : env_(std::move(environment)),
      system_(env_.systemInfo ? *env_.systemInfo : SystemInfo::getInstance()) {
    if (env_.meminfo.empty()) env_.meminfo = "/proc/meminfo";
    if (!env_.rootVolume) env_.rootVolume = SystemInfoSource::system().rootVolume;
    if (!env_.marketingNameLookup) {
        env_.marketingNameLookup = [this] {
            return marketingNameOf(system_.getMotherboardInfo().model);
        };
    }
    QANCPUInfo cpu = getCPUInfo();
    {
        std::lock_guard lock(mutex_);
        cpuInfo_ = cpu;
    }
    getGPUInfo();
    getMotherboardInfo();
    QANGraphicsInfos graphics = getGraphicsInfos();
    {
        std::lock_guard lock(mutex_);
        graphicsInfos_ = graphics;
    }
    getHardwareUUID();
    getOSVersion();
    getOSVersionString();
    getBootTime();
    getProcessorCount();
    getBootTimeStamp();
    getBootTimeUtcMsec();
}

QANCPUInfo QANSystemInfoHelper::buildCPUInfo() {
    SystemInfo::CPUInfo record = system_.getCPUInfo();
    QANCPUInfo info;
    info.brand = record.brand;
    info.coreCount = record.coreCount;
    info.cpuType = record.cpuType;
    info.isAppleSilicon = record.isAppleSilicon;
    info.architecture = record.architecture;
    info.logicCoreNumber = record.logicCoreNumber;
    info.specialInstruction = record.specialInstruction;
    KESTROM_INFO(kTag,
                 "获取CPU信息成功: brand=%@, coreCount=%ld, logicCoreNumber=%ld, "
                 "isAppleSilicon=%d, architecture=%@, specialInstruction=%@",
                 info.brand.c_str(), static_cast<long>(info.coreCount),
                 static_cast<long>(info.logicCoreNumber), info.isAppleSilicon ? 1 : 0,
                 info.architecture.c_str(), info.specialInstruction.c_str());
    return info;
}

QANCPUInfo QANSystemInfoHelper::getCPUInfo() {
    {
        std::lock_guard lock(mutex_);
        if (cpuInfo_) return *cpuInfo_;
    }
    return guarded(kTag, "获取CPU信息失败: %@", QANCPUInfo{}, [&] { return buildCPUInfo(); });
}

QANGPUInfo QANSystemInfoHelper::getGPUInfo() {
    std::lock_guard lock(mutex_);
    if (gpuInfo_) return *gpuInfo_;
    gpuInfo_ = guarded(kTag, "获取GPU信息失败: %@", QANGPUInfo{}, [&] {
        SystemInfo::GPUInfo record = system_.getGPUInfo();
        QANGPUInfo info{record.model, record.driver, record.discrete};
        KESTROM_INFO(kTag, "获取GPU信息成功: model=%@, discrete=%d", info.model.c_str(),
                     info.discrete ? 1 : 0);
        return info;
    });
    return *gpuInfo_;
}

QANMotherboardInfo QANSystemInfoHelper::getMotherboardInfo() {
    std::lock_guard lock(mutex_);
    if (motherboardInfo_) return *motherboardInfo_;
    motherboardInfo_ = guarded(kTag, "获取主板信息失败: %@", QANMotherboardInfo{}, [&] {
        SystemInfo::MotherboardInfo record = system_.getMotherboardInfo();
        QANMotherboardInfo info{record.manufacturer, record.model, record.serialNumber,
                                record.version};
        KESTROM_INFO(kTag, "获取主板信息成功: manufacturer=%@, model=%@", info.manufacturer.c_str(),
                     info.model.c_str());
        return info;
    });
    return *motherboardInfo_;
}

QANGraphicsInfos QANSystemInfoHelper::buildGraphicsInfos() {
    auto convert = [](const SystemInfo::GraphicsInfoBase& record) {
        return QANGraphicsInfo{record.driverVersion, record.model,    record.openglVersion,
                               record.vendor,        record.deviceId, record.driverDate,
                               record.vendorId};
    };
    SystemInfo::GraphicsInfos record = system_.getGraphicsInfos();
    QANGraphicsInfos infos;
    infos.primaryGraphics = convert(record.primary);
    if (record.secondary) {
        infos.viceGraphics = convert(*record.secondary);
        KESTROM_INFO(kTag, "获取显卡信息成功: 主显卡=%@, 副显卡=%@",
                     infos.primaryGraphics.model.c_str(), infos.viceGraphics->model.c_str());
    } else {
        KESTROM_INFO(kTag, "获取显卡信息成功: 主显卡=%@, 无副显卡",
                     infos.primaryGraphics.model.c_str());
    }
    return infos;
}

QANGraphicsInfos QANSystemInfoHelper::getGraphicsInfos() {
    {
        std::lock_guard lock(mutex_);
        if (graphicsInfos_) return *graphicsInfos_;
    }
    try {
        return buildGraphicsInfos();
    } catch (const std::exception& error) {
        KESTROM_ERROR(kTag, "获取显卡信息失败: %@", error.what());
        std::lock_guard lock(mutex_);
        graphicsInfos_ = QANGraphicsInfos{};
        return *graphicsInfos_;
    }
}

std::string QANSystemInfoHelper::cachedText(std::string& slot,
                                            std::string (SystemInfo::*read)() const,
                                            const char* successFormat, const char* errorFormat) {
    std::lock_guard lock(mutex_);
    if (!slot.empty()) return slot;
    slot = freshText(read, successFormat, errorFormat);
    return slot;
}

std::string QANSystemInfoHelper::freshText(std::string (SystemInfo::*read)() const,
                                           const char* successFormat, const char* errorFormat) {
    return guarded(kTag, errorFormat, std::string(), [&] {
        std::string text = (system_.*read)();
        KESTROM_INFO(kTag, successFormat, text.c_str());
        return text;
    });
}

int64_t QANSystemInfoHelper::cachedNumber(int64_t& slot, const std::function<int64_t()>& read,
                                          const char* successFormat, const char* errorFormat) {
    std::lock_guard lock(mutex_);
    if (slot > 0) return slot;
    slot = guarded(kTag, errorFormat, int64_t{0}, [&] {
        int64_t value = read();
        KESTROM_INFO(kTag, successFormat, static_cast<long long>(value));
        return value;
    });
    return slot;
}

std::string QANSystemInfoHelper::getHardwareUUID() {
    return cachedText(hardwareUUID_, &SystemInfo::getHardwareUUID, "获取硬件UUID成功: %@",
                      "获取硬件UUID失败: %@");
}

std::string QANSystemInfoHelper::getOSVersion() {
    return cachedText(osVersion_, &SystemInfo::getOSVersion, "获取系统版本成功: %@",
                      "获取系统版本失败: %@");
}

std::string QANSystemInfoHelper::getOSVersionString() {
    return cachedText(osVersionString_, &SystemInfo::getOSVersionString, "获取完整系统版本成功: %@",
                      "获取完整系统版本失败: %@");
}

std::string QANSystemInfoHelper::getBootTime() {
    return cachedText(bootTime_, &SystemInfo::getBootTime, "获取启动时间成功: %@",
                      "获取启动时间失败: %@");
}

std::string QANSystemInfoHelper::getBootUptime() {
    return freshText(&SystemInfo::getBootUptime, "获取运行时长成功: %@", "获取运行时长失败: %@");
}

std::string QANSystemInfoHelper::getHostname() {
    return freshText(&SystemInfo::getHostname, "获取主机名成功: %@", "获取主机名失败: %@");
}

std::string QANSystemInfoHelper::getCurrentUserName() {
    return freshText(&SystemInfo::getCurrentUserName, "获取系统当前登录用户名成功: %@",
                     "获取系统当前登录用户名失败: %@");
}

std::string QANSystemInfoHelper::getCurrentFullUserName() {
    return freshText(&SystemInfo::getCurrentFullUserName, "获取系统当前完整用户名成功: %@",
                     "获取系统当前完整用户名失败: %@");
}

int64_t QANSystemInfoHelper::getProcessorCount() {
    return cachedNumber(
        processorCount_, [&] { return static_cast<int64_t>(system_.getProcessorCount()); },
        "获取处理器数量成功: %lld", "获取处理器数量失败: %@");
}

int64_t QANSystemInfoHelper::getBootTimeStamp() {
    return cachedNumber(
        bootTimeStamp_, [&] { return system_.getBootTimeStamp(); }, "获取启动时间戳成功: %lld",
        "获取启动时间戳失败: %@");
}

int64_t QANSystemInfoHelper::getBootTimeUtcMsec() {
    return cachedNumber(
        bootTimeUtcMsec_, [&] { return system_.getBootTimeUtcMsec(); },
        "获取UTC毫秒时间戳成功: %lld", "获取UTC毫秒时间戳失败: %@");
}

std::string QANSystemInfoHelper::formatBytes(uint64_t bytes) {
    return guarded(kTag, "格式化字节数失败: %@", std::string("0 B"),
                   [&] { return SystemInfo::formatBytes(bytes); });
}

std::string QANSystemInfoHelper::getMacMarketingName() {
    std::call_once(marketingNameOnce_, [&] {
        marketingName_ = guarded(kTag, "获取 Mac 市场名称异常: %@", std::string(),
                                 [&] { return trim(env_.marketingNameLookup()); });
        if (!marketingName_.empty()) {
            KESTROM_INFO(kTag, "获取 Mac 市场名称成功: %@", marketingName_.c_str());
        } else {
            KESTROM_WARN(kTag, "获取 Mac 市场名称失败，返回空字符串");
        }
    });
    return marketingName_;
}

QANPowerInfo QANSystemInfoHelper::getPowerInfo() {
    return guarded(kTag, "获取电源信息失败: %@", QANPowerInfo{}, [&] {
        SystemInfo::PowerInfo record = system_.getPowerInfo();
        return QANPowerInfo{record.isLaptop, record.acStatus, record.powerStrategy};
    });
}
