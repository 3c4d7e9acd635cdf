#pragma once
// What a configuration service instance is created with.
//
//   auto settings = FerrantSDKSettings::settingWithAppId("10001", "key", guid, depends);
//   if (!settings) return;                      // no app id or no dependency record
//   settings->setEnvId(FerrantTestEnvId);
//   settings->setUpdateMode(FerrantUpdateModeLaunch | FerrantUpdateModePeriodic);

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Ferrant/FerrantDepends.h"

using FerrantProfiles = std::map<std::string, std::string>;

// Bits of the update mode: when a full pull starts on its own.
inline constexpr int64_t FerrantUpdateModeLaunch = 1;  // at start and after a guid change
inline constexpr int64_t FerrantUpdateModePeriodic = 2;
inline constexpr int64_t FerrantUpdateModeBecomeActive = 4;
inline constexpr int64_t FerrantUpdateModeNetworkBack = 8;

class FerrantSDKSettings {
  public:
    // None when `appId` is empty or `depends` is none.
    static std::shared_ptr<FerrantSDKSettings> settingWithAppId(
        const std::string& appId, const std::string& appKey, const std::string& guid,
        std::shared_ptr<FerrantDepends> depends);

    FerrantSDKSettings(std::string appId, std::string appKey, std::string guid,
                       std::shared_ptr<FerrantDepends> depends);

    void setSentu(const std::string& sentu) { sentu_ = sentu; }
    void setGuid(const std::string& guid) { guid_ = guid; }
    void setPlatform(int64_t platform) { platform_ = platform; }
    void setIsDebugPackage(bool isDebug) { isDebugPackage_ = isDebug; }
    void setEnvId(const std::string& envId) { envId_ = envId; }
    void setProfiles(const FerrantProfiles& profiles) { profiles_ = profiles; }
    void setProfileValue(const std::string& value, const std::string& key) {
        profiles_[key] = value;
    }
    void setUpdateMode(int64_t mode) { updateMode_ = mode; }
    void setDeviceType(const std::string& type) { deviceType_ = type; }
    void setSystemVersion(const std::string& version) { systemVersion_ = version; }
    void setRequestTimeout(double seconds) { requestTimeout_ = seconds; }
    void setUpdateDuration(double seconds) { updateDuration_ = seconds; }

    const std::string& appId() const { return appId_; }
    const std::string& appKey() const { return appKey_; }
    const std::string& systemId() const { return systemId_; }
    const std::string& sentu() const { return sentu_; }
    const std::string& guid() const { return guid_; }
    int64_t platform() const { return platform_; }
    bool isDebugPackage() const { return isDebugPackage_; }
    const std::string& envId() const { return envId_; }
    const FerrantProfiles& profiles() const { return profiles_; }
    int64_t updateMode() const { return updateMode_; }
    const std::string& deviceType() const { return deviceType_; }
    const std::string& systemVersion() const { return systemVersion_; }
    double requestTimeout() const { return requestTimeout_; }
    double updateDuration() const { return updateDuration_; }
    const std::shared_ptr<FerrantDepends>& depends() const { return depends_; }

  private:
    std::string appId_;
    std::string appKey_;
    std::string systemId_ = "10001";
    std::string sentu_;
    std::string guid_;
    int64_t platform_ = 0;
    bool isDebugPackage_ = false;
    std::string envId_;
    FerrantProfiles profiles_;
    int64_t updateMode_ = 0;
    std::string deviceType_ = "Unknown";
    std::string systemVersion_ = "Unknown";
    double requestTimeout_ = 15;
    double updateDuration_ = 14400;
    std::shared_ptr<FerrantDepends> depends_;
};
