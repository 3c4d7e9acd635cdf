#include "Depona/DeponaCenter.h"

#include "Depona/testing/CenterReset.h"

namespace {

// The values without which the service cannot identify itself or do its work.
std::vector<std::string> missingValues(const DeponaParam& param) {
    std::vector<std::string> missing;
    const auto need = [&missing](bool present, const char* what) {
        if (!present) {
            missing.emplace_back(what);
        }
    };
    need(!param.appVersion.empty(), "appVersion");
    need(!param.sentu.empty(), "sentu");
    need(!param.deviceType.empty(), "deviceType");
    need(!param.systemVersion.empty(), "systemVersion");
    need(param.depends != nullptr, "depends");
    if (param.depends) {
        need(param.depends->kvFactoryImpl() != nullptr, "kvFactoryImpl");
        need(param.depends->fileImpl() != nullptr, "fileImpl");
        need(param.depends->netImpl() != nullptr, "netImpl");
        need(param.depends->downloadImpl() != nullptr, "downloadImpl");
        need(param.depends->jsonModelImpl() != nullptr, "jsonModelImpl");
    }
    return missing;
}

}  // namespace

DeponaCenter& DeponaCenter::sharedInstance() {
    static auto* center = new DeponaCenter;
    return *center;
}

std::vector<std::string> DeponaCenter::initSDK(const DeponaParam& param) {
    const auto missing = missingValues(param);
    if (param.depends && param.depends->logImpl()) {
        for (const auto& what : missing) {
            param.depends->logImpl()->log(4, std::string("Depona"), __FILE__, __func__, __LINE__,
                                          "外部配置错误：%s (code %lld)", what.c_str(),
                                          static_cast<long long>(DeponaSetupErrorCode));
        }
    }
    std::lock_guard lock(mutex_);
    param_ = param;
    return missing;
}

bool DeponaCenter::isInitialized() const {
    std::lock_guard lock(mutex_);
    return param_.has_value();
}

std::shared_ptr<Depona> DeponaCenter::deponaWithAppId(const std::string& appId,
                                                      const std::string& appKey,
                                                      const std::string& env) {
    std::lock_guard lock(mutex_);
    if (!param_ || appId.empty() || env.empty()) {
        return nullptr;
    }
    auto& hub = hubs_[{appId, env}];
    if (!hub) {
        hub = std::make_shared<Depona>(appId, appKey, env, *param_);
    }
    return hub;
}

void depona::testing::resetCenter() {
    auto& center = DeponaCenter::sharedInstance();
    std::map<std::pair<std::string, std::string>, std::shared_ptr<Depona>> hubs;
    {
        std::lock_guard lock(center.mutex_);
        center.param_.reset();
        hubs.swap(center.hubs_);
    }
    for (const auto& [key, hub] : hubs) {
        if (auto client = hub->getConfigSDK()) client->waitForPendingEvents();
    }
}
