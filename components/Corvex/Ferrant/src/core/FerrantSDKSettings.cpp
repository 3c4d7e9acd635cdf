#include "Ferrant/core/FerrantSDKSettings.h"

#include <algorithm>

#include "Ferrant/core/FRMediatorCenter.h"
#include "Ferrant/core/FerrantUtil.h"

namespace ferrant {

namespace {

constexpr double kMinUpdateDuration = 600;

const char* environmentName(uint64_t environment) {
    switch (environment) {
        case 1:
            return "develop";
        case 2:
            return "pre";
        default:
            return "release";
    }
}

std::string orDefault(const std::string& text, const char* fallback) {
    return FerrantUtil::isEmpty(text) ? fallback : text;
}

std::string guidPart(const std::optional<std::string>& guid) {
    return guid && !guid->empty() ? *guid : "FerrantSDKSettingsEmptyGuid";
}

void setParam(std::optional<nlohmann::json>& params, const std::optional<nlohmann::json>& value,
              const std::string& key) {
    nlohmann::json map = params && params->is_object() ? *params : nlohmann::json::object();
    if (value) {
        map[key] = *value;
    } else {
        map.erase(key);
    }
    params = std::move(map);
}

}  // namespace

FerrantSDKSettings::FerrantSDKSettings(std::string appId, std::string systemId, std::string appKey,
                                       std::shared_ptr<FerrantDepends> depends)
    : appId_(std::move(appId)),
      systemId_(std::move(systemId)),
      appKey_(std::move(appKey)),
      depends_(std::move(depends)) {
    if (systemId_ == FerrantSDKSettingsVarixSystemId) {
        tabBizSettings_.set(FerrantVarixBizSettings{});
    }
}

FerrantSDKSettings::~FerrantSDKSettings() = default;

std::shared_ptr<FerrantSDKSettings> FerrantSDKSettings::settingWithAppId(
    const std::string& appId, const std::string& systemId, const std::string& appKey,
    const std::optional<std::string>& guid, const std::optional<std::string>& envId,
    std::shared_ptr<FerrantDepends> depends) {
    if (!depends || appId.empty()) {
        return nullptr;
    }
    std::shared_ptr<FerrantSDKSettings> settings(
        new FerrantSDKSettings(appId, systemId, appKey, std::move(depends)));
    settings->guid.set(guid.value_or("Unknown"));
    settings->envId.set(envId.value_or(FerrantReleaseEnvId));
    // The centre holds the settings weakly; the settings own the centre.
    settings->mediatorCenter_ = std::make_unique<FRMediatorCenter>(*settings->depends_, settings);
    return settings;
}

std::shared_ptr<FerrantSDKSettings> FerrantSDKSettings::settingWithAppId(
    const std::string& appId, const std::string& systemId, const std::string& appKey,
    const std::optional<std::string>& guid, std::shared_ptr<FerrantDepends> depends) {
    return settingWithAppId(appId, systemId, appKey, guid, FerrantReleaseEnvId, std::move(depends));
}

std::shared_ptr<FerrantSDKSettings> FerrantSDKSettings::settingWithAppId(
    const std::string& appId, const std::string& appKey, const std::optional<std::string>& guid,
    std::shared_ptr<FerrantDepends> depends) {
    return settingWithAppId(appId, FerrantSDKSettingsDefaultSystemId, appKey, guid,
                            std::move(depends));
}

std::optional<std::string> FerrantSDKSettings::appVersion() const {
    auto version = appVersion_.get();
    if (version && !version->empty()) {
        return version;
    }
    return FerrantUtil::appVersionString();
}

void FerrantSDKSettings::setTimeout(double seconds) {
    if (seconds > 0) timeout_.set(seconds);
}

void FerrantSDKSettings::setUpdateDuration(double seconds) {
    updateDuration_.set(std::max(seconds, kMinUpdateDuration));
}

void FerrantSDKSettings::setAutoUpdateLimit(double seconds) {
    if (seconds >= 0) autoUpdateLimit_.set(seconds);
}

void FerrantSDKSettings::setProfileValue(const std::optional<nlohmann::json>& value,
                                         const std::string& key) {
    if (key.empty()) return;
    profiles.modify([&](nlohmann::json& map) {
        if (!map.is_object()) map = nlohmann::json::object();
        if (value) {
            map[key] = *value;
        } else {
            map.erase(key);
        }
    });
}

void FerrantSDKSettings::setModelParamValue(const std::optional<nlohmann::json>& value,
                                            const std::string& key) {
    if (key.empty()) return;
    modifyTabBizSettings(
        [&](FerrantVarixBizSettings& tab) { setParam(tab.modelParams, value, key); });
}

void FerrantSDKSettings::setExtraParamValue(const std::optional<nlohmann::json>& value,
                                            const std::string& key) {
    if (key.empty()) return;
    modifyTabBizSettings(
        [&](FerrantVarixBizSettings& tab) { setParam(tab.extraParams, value, key); });
}

std::string FerrantSDKSettings::sdkIdentifier() const {
    std::string id = orDefault(appId_, "unknownAppId") + "_" +
                     orDefault(systemId_, "unknownSystemId") + "_" +
                     environmentName(environment.get()) + "_" + std::to_string(pullTarget.get());
    if (auto tab = tabBizSettings(); tab && !FerrantUtil::isEmpty(tab->sceneId)) {
        id += "_[sceneId" + *tab->sceneId + "]";
        if (tab->pullConfigType == 3) id += "_[pullConfig]";
        if (tab->pullConfigType == 2) id += "_[pullSwitch]";
    }
    return id;
}

std::string FerrantSDKSettings::storeIdentifier(const std::optional<std::string>& guid,
                                                const std::string& env) const {
    return "data_" + sdkIdentifier() + "_" + guidPart(guid) + "_" + env;
}

std::string FerrantSDKSettings::pullTimeStoreIdentifier(const std::optional<std::string>& guid,
                                                        const std::string& env) const {
    return "pull_time_" + sdkIdentifier() + "_" + guidPart(guid) + "_" + env;
}

std::string FerrantSDKSettings::statisticReportStoreIdentifier() const {
    return "statistic_report_" + sdkIdentifier();
}

std::string FerrantSDKSettings::hostUrl() const {
    if (auto custom = customServerUrl.get(); custom && !custom->empty()) {
        return *custom;
    }
    const FerrantServerHosts hosts = serverHosts.get();
    switch (environment.get()) {
        case 0:
            return hosts.release;
        case 1:
            return hosts.test;
        case 3:
            return hosts.iotRelease;
        default:
            return hosts.pre;
    }
}

std::string FerrantSDKSettings::serverName() const {
    const std::string host = hostUrl();
    if (auto set = businessSetName.get(); set && !set->empty()) {
        return host + "/" + *set;
    }
    return host;
}

}  // namespace ferrant
