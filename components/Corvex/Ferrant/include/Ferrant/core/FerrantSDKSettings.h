#pragma once
// The settings of one remote configuration instance: identifiers, server, time-outs, switches,
// the names of its stores, and the mediators over the host's implementations.
//
//   auto settings = ferrant::FerrantSDKSettings::settingWithAppId("a1", "key", std::nullopt,
//                                                                depends);
//   settings->serverHosts.set({.release = "http://127.0.0.1:8080"});
//   settings->environment.set(0);
//   settings->sdkIdentifier();   // "a1_10001_release_0"
//
// Every field may be read and written from any thread. The server's base addresses are
// deployment settings and have no built-in values: without one the instance cannot pull.
// The app key is never logged.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "Ferrant/core/FRGuarded.h"
#include "Ferrant/core/FerrantDepends.h"

namespace ferrant {

class FRMediatorCenter;

inline constexpr const char* FerrantReleaseEnvId = "";
inline constexpr const char* FerrantTestEnvId = "1";
inline constexpr const char* FerrantSDKSettingsVarixSystemId = "10013";
inline constexpr const char* FerrantSDKSettingsDefaultSystemId = "10001";

enum FRUpdateMode : uint64_t {
    FRUpdateModeStart = 1,
    FRUpdateModePeriodic = 2,
    FRUpdateModeForeground = 4,
    FRUpdateModeNetwork = 8,
};

// Base addresses (scheme and host, no trailing slash) per server environment.
struct FerrantServerHosts {
    std::string release;     // environment 0
    std::string test;        // environment 1
    std::string pre;         // environment 2, and any unknown environment
    std::string iotRelease;  // environment 3
};

// Settings of instances of the A/B-test system.
struct FerrantVarixBizSettings {
    std::optional<std::string> sceneId;
    std::optional<nlohmann::json> sceneIds;  // array
    uint64_t pullConfigType = 1;             // 2 switch pull, 3 configuration pull
    std::optional<std::string> tabSDKVersion;
    std::optional<nlohmann::json> modelParams;  // string-keyed map
    std::optional<nlohmann::json> extraParams;  // string-keyed map
};

class FerrantSDKSettings : public std::enable_shared_from_this<FerrantSDKSettings> {
  public:
    // None when `depends` is missing or the app id is empty. A missing guid becomes "Unknown",
    // a missing environment id the release id (empty).
    static std::shared_ptr<FerrantSDKSettings> settingWithAppId(
        const std::string& appId, const std::string& systemId, const std::string& appKey,
        const std::optional<std::string>& guid, const std::optional<std::string>& envId,
        std::shared_ptr<FerrantDepends> depends);
    static std::shared_ptr<FerrantSDKSettings> settingWithAppId(
        const std::string& appId, const std::string& systemId, const std::string& appKey,
        const std::optional<std::string>& guid, std::shared_ptr<FerrantDepends> depends);
    static std::shared_ptr<FerrantSDKSettings> settingWithAppId(
        const std::string& appId, const std::string& appKey, const std::optional<std::string>& guid,
        std::shared_ptr<FerrantDepends> depends);

    ~FerrantSDKSettings();

    const std::string& appId() const { return appId_; }
    const std::string& systemId() const { return systemId_; }
    const std::string& appKey() const { return appKey_; }
    const std::shared_ptr<FerrantDepends>& depends() const { return depends_; }
    FRMediatorCenter& mediatorCenter() const { return *mediatorCenter_; }

    // The stored version when not empty, else the process identity's.
    std::optional<std::string> appVersion() const;
    void setAppVersion(std::optional<std::string> version) { appVersion_.set(std::move(version)); }

    double timeout() const { return timeout_.get(); }
    void setTimeout(double seconds);  // taken only above 0
    double updateDuration() const { return updateDuration_.get(); }
    void setUpdateDuration(double seconds);  // below 600 stored as 600
    double autoUpdateLimit() const { return autoUpdateLimit_.get(); }
    void setAutoUpdateLimit(double seconds);  // negative values ignored

    FRGuarded<std::string> envId;
    FRGuarded<std::optional<std::string>> businessSetName;
    FRGuarded<std::optional<std::string>> customServerUrl;
    FRGuarded<std::optional<std::string>> sentu;
    FRGuarded<std::string> guid;
    FRGuarded<std::string> systemVersion{"Unknown"};
    FRGuarded<std::optional<std::string>> bundleId;
    FRGuarded<std::string> deviceType{"Unknown"};
    FRGuarded<uint64_t> updateMode;
    FRGuarded<uint64_t> platform;
    FRGuarded<std::optional<std::string>> appChannel;
    FRGuarded<nlohmann::json> profiles{nlohmann::json::object()};
    FRGuarded<std::optional<std::set<std::string>>> fixedAfterHitKeys;
    FRGuarded<bool> isDebugPackage;
    FRGuarded<bool> isRecordPullTime;
    FRGuarded<bool> fetchProjectWhenAppOnly;
    FRGuarded<bool> enableSyncReadFromDisk{true};
    FRGuarded<uint64_t> pullTarget;
    FRGuarded<uint64_t> environment;
    FRGuarded<FerrantServerHosts> serverHosts;

    // Present only for the A/B-test system ("10013").
    std::optional<FerrantVarixBizSettings> tabBizSettings() const { return tabBizSettings_.get(); }
    // Changes the A/B settings when this instance has them; false otherwise.
    template <class F>
    bool modifyTabBizSettings(F&& change) {
        bool present = false;
        tabBizSettings_.modify([&](std::optional<FerrantVarixBizSettings>& tab) {
            if (tab) change(*tab);
            present = tab.has_value();
        });
        return present;
    }

    // Keys must not be empty; none removes the key.
    void setProfileValue(const std::optional<nlohmann::json>& value, const std::string& key);
    void setModelParamValue(const std::optional<nlohmann::json>& value, const std::string& key);
    void setExtraParamValue(const std::optional<nlohmann::json>& value, const std::string& key);

    // "<appId>_<systemId>_<environment name>_<pullTarget>", plus the A/B scene and pull kind.
    std::string sdkIdentifier() const;
    std::string storeIdentifier(const std::optional<std::string>& guid,
                                const std::string& env) const;
    std::string pullTimeStoreIdentifier(const std::optional<std::string>& guid,
                                        const std::string& env) const;
    std::string statisticReportStoreIdentifier() const;
    // The custom server address when set, else the environment's base address (empty when the
    // deployment gave none).
    std::string hostUrl() const;
    std::string serverName() const;

  private:
    FerrantSDKSettings(std::string appId, std::string systemId, std::string appKey,
                       std::shared_ptr<FerrantDepends> depends);

    const std::string appId_;
    const std::string systemId_;
    const std::string appKey_;
    const std::shared_ptr<FerrantDepends> depends_;
    std::unique_ptr<FRMediatorCenter> mediatorCenter_;
    FRGuarded<std::optional<std::string>> appVersion_;
    FRGuarded<double> timeout_{15};
    FRGuarded<double> updateDuration_{14400};
    FRGuarded<double> autoUpdateLimit_{0};
    FRGuarded<std::optional<FerrantVarixBizSettings>> tabBizSettings_;
};

}  // namespace ferrant
