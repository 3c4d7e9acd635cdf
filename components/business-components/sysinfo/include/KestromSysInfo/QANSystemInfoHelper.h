#pragma once
// The facade through which programs read system facts: model records, facts that do not
// change while the process runs kept after the first read, a finer memory picture, the
// volume's free space, the machine's marketing name and the Android engine's disk space.
//
//   auto& helper = QANSystemInfoHelper::sharedInstance();
//   QANCPUInfo cpu = helper.getCPUInfo();
//   uint64_t freeBytes = helper.getDiskInfo().free;
//   helper.getAndroidFreeSizeFromProcess("engine",
//       [](uint64_t bytes) { show(bytes); },                  // on the main queue
//       [](const QANError& error) { show(error.message); });
//
// Cached values are read and written under a lock, so any thread may call any getter.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "KestromSysInfo/QANMemoryInfo.h"
#include "KestromSysInfo/QANSystemInfoModels.h"
#include "KestromSysInfo/SystemInfo.h"
#include "qan/dispatch/queue.h"
#include "qan/error/qan_error.h"

class QANSystemInfoHelper {
  public:
    static constexpr const char* kErrorDomain = "QANSystemInfoHelper";

    using DiskInfoSuccess = std::function<void(const nlohmann::json& info)>;
    using FreeSizeSuccess = std::function<void(uint64_t bytes)>;
    using Failure = std::function<void(const QANError& error)>;
    // Sends one IPC request and answers once, on any thread, with the response's info
    // dictionary or an error.
    using RequestSender = std::function<void(
        const std::string& action, const std::string& from, const std::string& to,
        std::function<void(const std::optional<nlohmann::json>&, const std::optional<QANError>&)>
            reply)>;

    // What the facade stands on; every member left empty takes the running system's.
    struct Environment {
        const SystemInfo* systemInfo = nullptr;
        // Page classes of the memory reading ("MemTotal:", "MemFree:", ... in KiB).
        std::filesystem::path meminfo;
        std::function<std::optional<VolumeStats>()> rootVolume;
        // The machine's marketing name, empty when unknown; run once per helper.
        std::function<std::string()> marketingNameLookup;
        RequestSender sendRequest;
        qan::dispatch::Queue* callbackQueue = nullptr;  // the main queue when null
    };

    static QANSystemInfoHelper& sharedInstance();

    explicit QANSystemInfoHelper(Environment environment);
    QANSystemInfoHelper(const QANSystemInfoHelper&) = delete;
    QANSystemInfoHelper& operator=(const QANSystemInfoHelper&) = delete;

    QANCPUInfo getCPUInfo();
    QANGPUInfo getGPUInfo();
    QANMemoryInfo getMemoryInfo();
    uint64_t getAvailableMemory();
    double getMemoryUsagePercentage();
    bool isMemoryUnderPressure();
    uint64_t getAccurateFreeSpace();
    QANDiskInfo getDiskInfo();
    QANMotherboardInfo getMotherboardInfo();
    QANGraphicsInfos getGraphicsInfos();
    std::string getHardwareUUID();
    std::string getOSVersion();
    std::string getOSVersionString();
    std::string getBootTime();
    std::string getBootUptime();
    std::string getHostname();
    std::string getCurrentUserName();
    std::string getCurrentFullUserName();
    int64_t getProcessorCount();
    int64_t getBootTimeStamp();
    int64_t getBootTimeUtcMsec();
    std::string formatBytes(uint64_t bytes);
    // Looked up once per process; concurrent first callers wait for the one look-up.
    std::string getMacMarketingName();
    QANPowerInfo getPowerInfo();

    // Asks the process of IPC role `target` (the Android engine: "engine") for its disk space.
    // Success gets {"totalSize", "availableSize"} as far as the answer holds them.
    void getAndroidDiskInfoFromProcess(const std::string& target, DiskInfoSuccess success,
                                       Failure failure);
    void getAndroidFreeSizeFromProcess(const std::string& target, FreeSizeSuccess success,
                                       Failure failure);

  private:
    std::string cachedText(std::string& slot, std::string (SystemInfo::*read)() const,
                           const char* successFormat, const char* errorFormat);
    int64_t cachedNumber(int64_t& slot, const std::function<int64_t()>& read,
                         const char* successFormat, const char* errorFormat);
    std::string freshText(std::string (SystemInfo::*read)() const, const char* successFormat,
                          const char* errorFormat);
    QANCPUInfo buildCPUInfo();
    QANGraphicsInfos buildGraphicsInfos();
    std::optional<QANMemoryInfo> readPageClasses();
    qan::dispatch::Queue& callbackQueue();

    Environment env_;
    const SystemInfo& system_;

    std::mutex mutex_;  // guards the cached facts below
    std::optional<QANCPUInfo> cpuInfo_;
    std::optional<QANGPUInfo> gpuInfo_;
    std::optional<QANMotherboardInfo> motherboardInfo_;
    std::optional<QANGraphicsInfos> graphicsInfos_;
    std::string hardwareUUID_;
    std::string osVersion_;
    std::string osVersionString_;
    std::string bootTime_;
    int64_t processorCount_ = 0;
    int64_t bootTimeStamp_ = 0;
    int64_t bootTimeUtcMsec_ = 0;

    std::once_flag marketingNameOnce_;
    std::string marketingName_;
};
