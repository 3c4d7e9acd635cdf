#include <mutex>
#include <utility>

#include "Ferrant/FRNetworkImpl.h"
#include "Ferrant/FRTesselFactoryImpl.h"
#include "Ferrant/FerrantEnvIds.h"
#include "Ferrant/FerrantJsonModelImpl.h"
#include "Ferrant/FerrantSDK.h"
#include "QANMacLoderoConfig/QANMacLoderoLogImpl.h"
#include "QANMacUpdater/QANUpdaterConfigSource.h"
#include "qan/dispatch/serial_queue.h"

namespace QANUpdaterConfigSource {

namespace {

constexpr int64_t kConfigNotFound = 5004;  // as the upgrader's own "未找到升级配置"

// Lives with the process: the last reference to a service may drop on it.
qan::dispatch::SerialQueue& answerQueue() {
    static auto* queue = new qan::dispatch::SerialQueue("com.qanmac.updater.configsource");
    return *queue;
}

class RemoteSource {
  public:
    RemoteSource(const LoderoUpgradeConfiguration& configuration,
                 std::weak_ptr<LoderoUpgrader> upgrader)
        : configuration_(configuration), upgrader_(std::move(upgrader)) {}

    std::optional<std::string> cachedValue(const std::string& key) {
        auto sdk = service();
        if (!sdk) return std::nullopt;
        auto info = sdk->configInfoWithKey(key);
        return info ? std::optional<std::string>(info->configValue) : std::nullopt;
    }

    void pull(const std::string& key,
              std::function<void(std::optional<std::string>, const QANError&)> completion) {
        auto sdk = service();
        if (!sdk) {
            completion(std::nullopt, QANError{LoderoUpgrader::kErrorDomain, 5003,
                                              "no remote configuration without an app id"});
            return;
        }
        adoptIdentity(*sdk);
        // The answer is read on a queue of our own: the service may go away meanwhile, and its
        // last reference must never drop on one of its own queues (its end joins them).
        std::weak_ptr<FerrantSDK> weak = sdk;
        sdk->updateConfigWithCompleteHandler([weak, key, completion](const QANError& error) {
            answerQueue().async([weak, key, completion, error] {
                auto service = weak.lock();
                if (error || !service) {
                    completion(std::nullopt, error);
                    return;
                }
                auto info = service->configInfoWithKey(key);
                if (!info) {
                    completion(std::nullopt,
                               QANError{LoderoUpgrader::kErrorDomain, kConfigNotFound,
                                        "no " + key + " in the remote configuration"});
                    return;
                }
                completion(info->configValue, {});
            });
        });
    }

  private:
    std::shared_ptr<FerrantSDK> service() {
        std::lock_guard lock(mutex_);
        if (sdk_ || configuration_.appId.empty()) return sdk_;
        auto depends = std::make_shared<FerrantDepends>();
        depends->setHttpImpl(FRNetworkImpl::sharedInstance());
        depends->setLogImpl(QANMacLoderoLogImpl::sharedInstance());
        depends->setKvImpl(FRTesselFactoryImpl::sharedInstance());
        depends->setJsonModelImpl(FerrantJsonModelImpl::sharedInstance());
        const auto& c = configuration_;
        auto settings = FerrantSDKSettings::settingWithAppId(c.appId, c.appKey, c.guid, depends);
        settings->setSentu(c.sentu);
        settings->setEnvId(c.environment == "release" ? FerrantReleaseEnvId : FerrantTestEnvId);
        settings->setIsDebugPackage(c.isDebugPackage);
        settings->setProfiles(c.profiles);
        settings->setDeviceType(c.deviceType);
        settings->setSystemVersion(c.systemVersion);
        // Pulls happen when the upgrader asks, never on the service's own schedule.
        settings->setUpdateMode(0);
        sdk_ = FerrantSDK::createSDKWithSettings(settings);
        return sdk_;
    }

    // The upgrader's guid, device identifier and profiles may have changed since the start.
    void adoptIdentity(FerrantSDK& sdk) {
        auto upgrader = upgrader_.lock();
        if (!upgrader) return;
        if (const std::string guid = upgrader->guid(); !guid.empty()) sdk.switchGuid(guid);
        sdk.setSentu(upgrader->sentu());
        for (const auto& [key, value] : upgrader->profiles()) sdk.setProfileValue(value, key);
    }

    const LoderoUpgradeConfiguration configuration_;
    const std::weak_ptr<LoderoUpgrader> upgrader_;
    std::mutex mutex_;
    std::shared_ptr<FerrantSDK> sdk_;
};

}  // namespace

LUConfigSource make(const LoderoUpgradeConfiguration& configuration,
                    std::weak_ptr<LoderoUpgrader> upgrader) {
    auto source = std::make_shared<RemoteSource>(configuration, std::move(upgrader));
    return {[source](const std::string& key) { return source->cachedValue(key); },
            [source](const std::string& key, auto completion) {
                source->pull(key, std::move(completion));
            }};
}

}  // namespace QANUpdaterConfigSource
