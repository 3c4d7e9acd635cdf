// Memory and volume readings of the system information facade: fresh on every call.
#include <exception>

#include "FactFiles.h"
#include "Guarded.h"
#include "KestromSysInfo/QANSystemInfoHelper.h"
#include "SysInfoLog.h"

using namespace kestrom::sysinfo;

namespace {

constexpr const char* kTag = "QANSystemInfoHelper";
constexpr uint64_t kKiB = 1024;

// "MemTotal:       16314200 kB" -> bytes
std::optional<uint64_t> meminfoBytes(const std::map<std::string, std::string>& values,
                                     const char* key) {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    auto number = parseNumber(found->second.substr(0, found->second.find(' ')));
    if (!number) return std::nullopt;
    return *number * kKiB;
}

}  // namespace

// The page classes the kernel keeps, mapped onto the classes of the reading. Memory the
// kernel can neither page out nor reclaim counts as wired; there is no speculative or
// purgeable class, so those stay 0.
std::optional<QANMemoryInfo> QANSystemInfoHelper::readPageClasses() {
    auto text = readFactFile(env_.meminfo);
    if (!text) return std::nullopt;
    auto values = parseKeyValueLines(*text, ':');
    auto total = meminfoBytes(values, "MemTotal");
    auto free = meminfoBytes(values, "MemFree");
    auto active = meminfoBytes(values, "Active");
    auto inactive = meminfoBytes(values, "Inactive");
    auto anonymous = meminfoBytes(values, "AnonPages");
    if (!total || !free || !active || !inactive || !anonymous) return std::nullopt;
    auto optional = [&](const char* key) { return meminfoBytes(values, key).value_or(0); };

    QANMemoryInfo info;
    info.total = *total;
    info.freeMemory = *free;
    info.activeMemory = *active;
    info.inactiveMemory = *inactive;
    info.wiredMemory = optional("Unevictable") + optional("SUnreclaim") + optional("KernelStack") +
                       optional("PageTables");
    info.compressedMemory = optional("Zswap");
    info.externalMemory = optional("Active(file)") + optional("Inactive(file)");
    info.internalMemory = *anonymous;
    info.appMemory = info.internalMemory + info.speculativeMemory - info.purgeableMemory;
    info.used = info.appMemory + info.wiredMemory + info.compressedMemory;
    info.available = info.freeMemory + info.inactiveMemory + info.purgeableMemory;
    uint64_t held = info.internalMemory + info.wiredMemory + info.compressedMemory;
    info.stressNgAvailable = held < info.total ? info.total - held : 0;
    return info;
}

QANMemoryInfo QANSystemInfoHelper::getMemoryInfo() {
    return guarded(kTag, "获取内存信息失败: %@", QANMemoryInfo{}, [&] {
        auto reading = readPageClasses();
        if (!reading) {
            KESTROM_WARN(kTag, "macOS 原生 API 获取内存失败，回退到 SystemInfo: %s",
                         "/proc/meminfo lacks the page classes");
            SystemInfo::MemoryInfo record = system_.getMemoryInfo();
            QANMemoryInfo info;
            info.total = record.total;
            info.used = record.used;
            info.available = record.free;
            info.freeMemory = record.free;
            info.computeShares();
            // This reading has no page classes to judge the pressure by.
            info.memoryPressure = 0;
            KESTROM_INFO(kTag,
                         "获取内存信息成功 (SystemInfo): total=%llu, used=%llu, available=%llu",
                         static_cast<unsigned long long>(info.total),
                         static_cast<unsigned long long>(info.used),
                         static_cast<unsigned long long>(info.available));
            return info;
        }
        QANMemoryInfo info = *reading;
        info.computeShares();
        KESTROM_INFO(kTag,
                     "获取内存信息成功 (使用 macOS 原生 API): total=%@, available=%@ (%.1f%%), "
                     "used=%@ (%.1f%%), stressNgAvailable=%@ (%.1f%%), pressure=%ld",
                     info.totalFormatted().c_str(), info.availableFormatted().c_str(),
                     info.availablePercentage, info.usedFormatted().c_str(), info.usedPercentage,
                     info.stressNgAvailableFormatted().c_str(), info.stressNgAvailablePercentage,
                     static_cast<long>(info.memoryPressure));
        return info;
    });
}

uint64_t QANSystemInfoHelper::getAvailableMemory() { return getMemoryInfo().available; }

double QANSystemInfoHelper::getMemoryUsagePercentage() { return getMemoryInfo().usedPercentage; }

bool QANSystemInfoHelper::isMemoryUnderPressure() {
    return getMemoryInfo().availablePercentage < 20;
}

// The volume reports no capacity reserved for important use, so the space an ordinary user
// may take is what counts.
uint64_t QANSystemInfoHelper::getAccurateFreeSpace() {
    auto volume = env_.rootVolume();
    if (!volume) {
        KESTROM_ERROR(kTag, "获取文件URL (%@) 宗卷资源值失败. error:%@", "/", "statvfs failed");
        return 0;
    }
    uint64_t total = volume->fragmentSize * volume->blocks;
    uint64_t available = volume->fragmentSize * volume->availableBlocks;
    if (available > 0 && total >= available) {
        KESTROM_INFO(kTag, "通过 NSURLVolumeAvailableCapacityKey 获取到可用空间: %lld 字节",
                     static_cast<long long>(available));
        return available;
    }
    KESTROM_WARN(kTag,
                 "未能从宗卷资源值中获取到有效的可用空间信息。total:%@, available:%@, "
                 "availableForImportant:%@",
                 std::to_string(total).c_str(), std::to_string(available).c_str(), "(null)");
    return 0;
}

QANDiskInfo QANSystemInfoHelper::getDiskInfo() {
    return guarded(kTag, "获取磁盘信息失败: %@", QANDiskInfo{}, [&] {
        SystemInfo::DiskInfo record = system_.getDiskInfo();
        QANDiskInfo info;
        info.total = record.total;
        info.isSSD = record.isSSD;
        uint64_t accurate = getAccurateFreeSpace();
        if (accurate != 0) {
            info.free = accurate;
            info.used = accurate > info.total ? record.used : info.total - accurate;
            KESTROM_INFO(
                kTag, "获取磁盘信息成功 (使用精确API): total=%llu, free=%llu, used=%llu, isSSD=%d",
                static_cast<unsigned long long>(info.total),
                static_cast<unsigned long long>(info.free),
                static_cast<unsigned long long>(info.used), info.isSSD ? 1 : 0);
        } else {
            info.free = record.free;
            info.used = record.used;
            KESTROM_WARN(kTag,
                         "精确API获取磁盘空间失败，回退到 SystemInfo: total=%llu, free=%llu, "
                         "used=%llu, isSSD=%d",
                         static_cast<unsigned long long>(info.total),
                         static_cast<unsigned long long>(info.free),
                         static_cast<unsigned long long>(info.used), info.isSSD ? 1 : 0);
        }
        return info;
    });
}
