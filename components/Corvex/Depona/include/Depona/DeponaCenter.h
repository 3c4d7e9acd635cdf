#pragma once
// The process-wide entry of the resource service: set up once, then one hub per app and
// environment.
//
//   DeponaCenter::sharedInstance().initSDK(param);
//   auto hub = DeponaCenter::sharedInstance().deponaWithAppId(appId, appKey, DeponaTestEnv);

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Depona/Depona.h"
#include "Depona/DeponaParam.h"

namespace depona::testing {
void resetCenter();
}

inline constexpr int64_t DeponaSetupErrorCode = 10002;

class DeponaCenter {
  public:
    static DeponaCenter& sharedInstance();

    // Keeps the record and marks the centre initialised. Missing values are reported (logged
    // as "外部配置错误：<what>", code 10002, and answered) without stopping set-up.
    std::vector<std::string> initSDK(const DeponaParam& param);
    bool isInitialized() const;

    // None without a set-up record or with an empty app id or environment. Cached per app id
    // and environment.
    std::shared_ptr<Depona> deponaWithAppId(const std::string& appId, const std::string& appKey,
                                            const std::string& env);

  private:
    friend void depona::testing::resetCenter();

    mutable std::mutex mutex_;
    std::optional<DeponaParam> param_;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<Depona>> hubs_;
};
