#pragma once
// The configuration the log-diagnosis SDK starts with.
//
//   auto config = GHLogSDKConfig::configWithAppId(appId, appKey, dataSource, depends);
//   config->setFrequencyLimitStatusForAutoUpload(true, strategy);  // 1 upload per 60 s, say

#include <memory>
#include <optional>
#include <string>

#include "GHOS_Diagnose/GHIAGDepends.h"
#include "GHOS_Diagnose/GHLogFrequencyControlStrategy.h"
#include "GHOS_Diagnose/GHLogSDKDataSource.h"

class GHLogSDKConfig {
  public:
    static constexpr int64_t kDefaultAutoUploadTimes = 2;
    static constexpr double kDefaultAutoUploadInterval = 300;

    static std::shared_ptr<GHLogSDKConfig> configWithAppId(
        const std::string& appId, const std::string& appKey,
        std::weak_ptr<GHLogSDKDataSource> dataSource, std::shared_ptr<GHIAGDepends> depends);

    // Limited with a strategy: that strategy; limited without one: 2 per 300 s; not limited:
    // automatic uploads are not throttled.
    void setFrequencyLimitStatusForAutoUpload(
        bool limited, std::shared_ptr<GHLogFrequencyControlStrategy> customControlStrategy);
    // None when automatic uploads are not limited.
    std::optional<GHLogFrequencyControlStrategy> autoUploadLimit() const {
        return autoUploadLimit_;
    }

    const std::string& appId() const { return appId_; }
    const std::string& appKey() const { return appKey_; }
    std::shared_ptr<GHLogSDKDataSource> dataSource() const { return dataSource_.lock(); }
    const std::shared_ptr<GHIAGDepends>& depends() const { return depends_; }

  private:
    std::string appId_;
    std::string appKey_;
    std::weak_ptr<GHLogSDKDataSource> dataSource_;
    std::shared_ptr<GHIAGDepends> depends_;
    std::optional<GHLogFrequencyControlStrategy> autoUploadLimit_;
};
