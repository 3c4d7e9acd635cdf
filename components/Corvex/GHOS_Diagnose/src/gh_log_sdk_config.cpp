#include "GHOS_Diagnose/GHLogSDKConfig.h"

std::shared_ptr<GHLogSDKConfig> GHLogSDKConfig::configWithAppId(
    const std::string& appId, const std::string& appKey,
    std::weak_ptr<GHLogSDKDataSource> dataSource, std::shared_ptr<GHIAGDepends> depends) {
    auto config = std::make_shared<GHLogSDKConfig>();
    config->appId_ = appId;
    config->appKey_ = appKey;
    config->dataSource_ = std::move(dataSource);
    config->depends_ = std::move(depends);
    return config;
}

void GHLogSDKConfig::setFrequencyLimitStatusForAutoUpload(
    bool limited, std::shared_ptr<GHLogFrequencyControlStrategy> customControlStrategy) {
    if (!limited) {
        autoUploadLimit_.reset();
    } else if (customControlStrategy) {
        autoUploadLimit_ = *customControlStrategy;
    } else {
        GHLogFrequencyControlStrategy fallback;
        fallback.setTimes(kDefaultAutoUploadTimes);
        fallback.setTimeInterval(kDefaultAutoUploadInterval);
        autoUploadLimit_ = fallback;
    }
}
