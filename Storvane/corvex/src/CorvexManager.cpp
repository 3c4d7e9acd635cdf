#include "StorvaneCorvex/CorvexManager.h"

#include <atomic>
#include <mutex>

#include "Corvex/Corvex.h"
#include "QANMacUpdater/QANMacUpdateConfig.h"
#include "StoreLog.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneCorvex/CorvexConfigManager.h"
#include "StorvaneCorvex/DeponaDownloader.h"
#include "StorvaneSystemHealth/QANContextMenuFeatureGate.h"
#include "qan/paths/paths.h"

namespace {

constexpr const char* kTag = "CorvexManager";
constexpr int32_t kPullWhenSetUpAndPeriodically = 3;
constexpr double kResourcePullInterval = 14400.0;

std::atomic<bool> initialized{false};

std::mutex& environmentMutex() {
    static std::mutex mutex;
    return mutex;
}

CorvexManager::Environment& installedEnvironment() {
    static CorvexManager::Environment environment;
    return environment;
}

CorvexManager::Environment environment() {
    CorvexManager::Environment env;
    {
        std::lock_guard lock(environmentMutex());
        env = installedEnvironment();
    }
    if (!env.setupBundle) {
        env.setupBundle = [](const CorvexConfig& config, CorvexManager::Completion completion) {
            Corvex::sharedInstance().setupWithConfig(config, std::move(completion));
        };
    }
    if (!env.setupUpdaters) {
        env.setupUpdaters = [](const QANMacUpdateConfig& config) {
            Corvex::sharedInstance().setupAppStoreWithConfig(config);
        };
    }
    if (!env.startFeatureGate) env.startFeatureGate = QANContextMenuFeatureGate::start;
    if (!env.switchUser) {
        env.switchUser = [](const std::optional<std::string>& userId) {
            Corvex::sharedInstance().switchUser(userId);
        };
    }
    if (!env.switchEnvironment) {
        env.switchEnvironment = [](bool isTest) {
            Corvex::sharedInstance().switchEnvironment(isTest);
        };
    }
    return env;
}

}  // namespace

void CorvexManager::setEnvironment(Environment environment) {
    std::lock_guard lock(environmentMutex());
    installedEnvironment() = std::move(environment);
}

void CorvexManager::resetProcessValues() {
    setEnvironment({});
    initialized = false;
}

CorvexConfig CorvexManager::createCorvexConfig() {
    CorvexConfig config;
    config.identifier = kIdentifier;
    config.isReleaseApp = !QANAppConfig::isDebug();
    config.isReleaseEnvironment = true;
    const std::string compiled = QANAppConfig::kCompiledChannel;
    config.channel = compiled == QANAppConfig::kWildcardChannel ? std::string() : compiled;
    config.deponaResourceStoragePath = getDeponaResourcePath();
    config.updateMode = kPullWhenSetUpAndPeriodically;
    config.updateIntervalTime = kResourcePullInterval;
    config.downloadImpl = DeponaDownloader::sharedInstance();
    config.profiles = CorvexConfigManager::createCommonProfiles();
    return config;
}

void CorvexManager::setupCorvex(Completion completion) {
    // The profiles follow the channel from now on; until the bundle calls back a change is
    // only logged.
    QANAppConfig::setChannelProfileSync(CorvexConfigManager::syncChannelProfile);
    const Environment env = environment();
    env.setupBundle(createCorvexConfig(),
                    [env, completion = std::move(completion)](bool success, const QANError& error) {
                        STORE_LOG_INFO(kTag, "setupCorvex succes %d, error = %@", success ? 1 : 0,
                                       describe(error).c_str());
                        env.setupUpdaters(CorvexConfigManager::createQANUpdateConfig());
                        initialized = true;
                        if (success) env.startFeatureGate();
                        if (completion) completion(success, error);
                    });
}

bool CorvexManager::isInitialied() { return initialized; }

void CorvexManager::switchUser(const std::optional<std::string>& userId) {
    environment().switchUser(userId);
}

void CorvexManager::switchEnvironment(int64_t value) {
    environment().switchEnvironment(value != 0);
}

std::string CorvexManager::getDeponaResourcePath() {
    return qan::paths::applicationSupport("com.velmora.qanmac").string();
}
