#pragma once
// The set-up record of the resource service, filled by the host before DeponaCenter::initSDK.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Depona/DeponaDepends.h"

inline constexpr const char* DeponaTestEnv = "test";
inline constexpr const char* DeponaOnlineEnv = "online";

struct DeponaParam {
    std::string appVersion;
    int64_t platform = 0;
    std::string sentu;
    std::string deviceType;
    std::string systemVersion;
    std::string localPresetResPath;
    bool callbackOnMainThread = false;
    std::string resStoragePath;
    int64_t configUpdateMode = 0;
    double configUpdateInterval = 0;
    bool enableLoadIndependentProfile = false;
    bool validatePresetRes = false;
    std::optional<std::map<std::string, std::string>> variantMap;
    std::shared_ptr<DeponaDepends> depends;

    void setSentu(const std::string& value) { sentu = value; }
};
