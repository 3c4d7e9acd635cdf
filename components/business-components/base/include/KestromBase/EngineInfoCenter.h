#pragma once
// Everything the product asks about the installed Android engine and its VM image. Reads only.
//
//   auto& engine = EngineInfoCenter::shareInstance();
//   std::string reason;
//   if (!engine.enableUseEngineForSlot(QANApkEngineSlotGrey, storeVersionCode, &reason)) ...
//   std::optional<std::string> line = engine.activeEngineQemuVersionName();  // nullopt: default
//   std::string resId = engine.activeVmsResId();                             // "VMS" or "VMS_X"
//
// The engine bundles lie in the slots (QANApkEngineSlotManager); the VM image is the engine
// data root + "vms" with its "versions.json". Two caches, the active engine's Info.plist and
// the last versions.json, are guarded by one lock; any thread may call. The VM image install
// records are read from the public key-value store (QANMacTessel must be set up).

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KestromBase/QANApkEngineSlotManager.h"
#include "KestromBase/QANRunningApplications.h"

inline constexpr const char* kEngineBundleIdentifier = "com.velmora.qanmac.engine";
inline constexpr const char* kVmsMd5Key = "vmskey_md5_value";

class EngineInfoCenter {
  public:
    static EngineInfoCenter& shareInstance();

    // Paths.
    std::string getEnginePath();
    std::string getEnginePathForSlot(QANApkEngineSlot slot);
    std::string getVMSPath();
    // Uses the cached Info.plist, reading it first when the cache is empty.
    std::optional<std::string> getEngineExecutePath();
    std::string getEmuPath();

    // The active engine's Info.plist. Plain getters read afresh; with useCache they answer
    // from the cache when it holds a dictionary.
    std::optional<nlohmann::json> getEngineInfo();
    std::optional<std::string> getEngineBuildNoStr(bool useCache = false);
    int64_t getEngineBuildNoNumber();
    std::optional<std::string> getEngineAppVersionName(bool useCache = false);
    // "<version name>.<build number>" from the cache first; std::nullopt when either is missing.
    std::optional<std::string> getEngineFullVersion();
    std::optional<int32_t> getEngineVersionCode();
    std::optional<int32_t> getEngineMinSupportAppVersionCode();
    std::optional<int32_t> getEngineMinAssociatedVmsVersionCode();
    std::optional<nlohmann::json> getEmuVersionCode();
    void invalidateEngineConfigCache();

    // Slots; never touch the cache.
    std::optional<nlohmann::json> engineInfoForSlot(QANApkEngineSlot slot);
    bool isEngineBundleCompleteForSlot(QANApkEngineSlot slot,
                                       std::string* unavailableReason = nullptr);
    bool enableUseEngineForSlot(QANApkEngineSlot slot, std::optional<int64_t> appVersionCode,
                                std::string* unavailableReason = nullptr);
    std::optional<QANApkEngineSlot> runningEngineSlot();

    bool isEngineExist();
    bool isVMSExist();
    bool enableUseEngine();
    bool enableUseVms();

    // Implementation lines: std::nullopt is the default line.
    static std::optional<std::string> normalizedQemuVersionName(const nlohmann::json& value);
    static bool isSameQemuVersionName(const std::optional<std::string>& a,
                                      const std::optional<std::string>& b);
    static std::optional<std::string> qemuVersionNameFromVmsFileExtra(
        const nlohmann::json& fileExtra);
    std::optional<std::string> activeEngineQemuVersionName();
    std::optional<std::string> localVmsQemuVersionName();
    std::string vmsResIdForQemuVersionName(const std::optional<std::string>& line);
    std::string activeVmsResId();
    bool isLocalVmsMatchedWithActiveEngine();
    bool isVmsFileExtraMatchedWithActiveEngine(const nlohmann::json& fileExtra);

    // versions.json of the VM image.
    std::optional<nlohmann::json> getVmsConfigDictWitchCache(bool useCache);
    std::optional<std::string> getVmsVersionCodeStr(bool useCache);
    std::optional<std::string> getVmsBuildNoStr(bool useCache);
    std::optional<std::string> getVmsVersionName(bool useCache);
    std::optional<std::string> getVmsFullVersion(bool useCache);

    bool isEmulatorRunning();
    bool isPackageRunning();

    static std::string getVmsUniqueKey(const std::string& text);
    static std::optional<nlohmann::json> parseJSONStringToDictionary(const std::string& text);

    // Where the running applications come from (QANRunningApplications::list by default).
    void setRunningApplicationsProvider(QANRunningApplicationsProvider provider);

  private:
    EngineInfoCenter() = default;
    std::optional<nlohmann::json> cachedOrFresh(bool useCache);

    std::mutex mutex_;
    std::optional<nlohmann::json> engineConfig_;
    std::optional<nlohmann::json> vmsConfig_;
    QANRunningApplicationsSource running_;
};
