#pragma once
// The "y" parameters that describe the client on every backend JSON command: versions,
// system, hardware, device identifier, language, login, channel and foreground state.
//
//   QANMacHttp::sharedInstance().setCommHeaderBlock(
//       [] { return std::optional(QANHttpParamsManager::getAllParams()); });
//   std::string os = QANHttpParamsManager::getSystemVersion();
//
// CPU, total memory, total disk and OS version are read once, when the manager is made;
// everything else is current at each call.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "KestromEnv/QANHttpParams.h"
#include "KestromEnv/QANLocale.h"
#include "KestromSysInfo/QANSystemInfoModels.h"

class QANMacLogin;
class QANMacTessel;
class QANPeripheralInfoHelper;
class QANSystemInfoHelper;

class QANHttpParamsManager {
  public:
    // Every null member takes the shared instance.
    struct Environment {
        QANSystemInfoHelper* systemInfoHelper = nullptr;
        QANPeripheralInfoHelper* peripheralInfoHelper = nullptr;
        QANMacTessel* publicTessel = nullptr;
        QANMacLogin* login = nullptr;
        std::function<std::string()> sentu36;
        QANLocale::Getenv getenv;
    };

    static QANHttpParamsManager& sharedInstance();
    explicit QANHttpParamsManager(Environment environment);

    // The class operations: each asks the shared manager.
    static std::string getSystemVersion() { return sharedInstance().systemVersion(); }
    static std::string getCpuModel() { return sharedInstance().cpuModel(); }
    static int32_t getCpuCoreNumber() { return sharedInstance().cpuCoreNumber(); }
    static std::string getSentu36() { return sharedInstance().sentu36(); }
    static std::string getLocal() { return sharedInstance().local(); }
    static std::string getLoginType() { return sharedInstance().loginType(); }
    static std::optional<std::string> getLoginOpenid() { return sharedInstance().loginOpenid(); }
    static int64_t getPhysicalMemory() { return sharedInstance().physicalMemory(); }
    static int64_t getFreeMemorySize() { return sharedInstance().freeMemorySize(); }
    static int32_t getPackageType() { return 1; }
    static int64_t getMaxDiskSize() { return sharedInstance().maxDiskSize(); }
    static int64_t getFreeDiskSize() { return sharedInstance().freeDiskSize(); }
    static std::optional<std::string> getScreenResolution() {
        return sharedInstance().screenResolution();
    }
    static std::string getIdfa() { return ""; }
    static std::string getExpId() { return ""; }
    static std::string getVia() { return ""; }
    static std::string getCaller() { return ""; }
    static std::string getDeviceUuid() { return sharedInstance().deviceUuid(); }
    static std::string getEngineVersion() { return sharedInstance().engineVersion(); }
    static std::string getVmsVersion() { return sharedInstance().vmsVersion(); }
    static std::string getMediaVersion() { return sharedInstance().mediaVersion(); }
    static std::string getMarketChannel() { return sharedInstance().marketChannel(); }
    static std::string getBuildType() { return sharedInstance().buildType(); }
    static std::string getInstallSource() { return sharedInstance().installSource(); }
    static std::string getCallType() { return sharedInstance().callType(); }
    static std::string getIsForeground() { return sharedInstance().isForeground(); }
    static nlohmann::json getAllParams() { return sharedInstance().allParams(); }

    std::string systemVersion() const { return systemVersion_; }
    std::string cpuModel() const { return cpuInfo_.cpuType; }
    int32_t cpuCoreNumber() const { return static_cast<int32_t>(cpuInfo_.coreCount); }
    std::string sentu36();
    std::string local();
    std::string loginType();
    std::optional<std::string> loginOpenid();
    int64_t physicalMemory() const;
    int64_t freeMemorySize();
    int64_t maxDiskSize() const;
    int64_t freeDiskSize();
    std::optional<std::string> screenResolution();
    std::string deviceUuid();
    std::string engineVersion();
    std::string vmsVersion();
    std::string mediaVersion();
    std::string marketChannel();
    std::string buildType();
    std::string installSource();
    std::string callType();
    std::string isForeground();
    nlohmann::json allParams();

    // The record the last allParams() built.
    std::optional<QANHttpParams> cachedParams();

  private:
    std::string storeText(const char* key);

    Environment env_;
    QANSystemInfoHelper& systemInfoHelper_;
    QANPeripheralInfoHelper& peripheralInfoHelper_;
    QANMacTessel& publicTessel_;
    QANCPUInfo cpuInfo_;
    uint64_t totalMemory_ = 0;
    uint64_t totalDisk_ = 0;
    std::string systemVersion_;

    std::mutex cachedMutex_;
    std::optional<QANHttpParams> cachedParams_;
};
