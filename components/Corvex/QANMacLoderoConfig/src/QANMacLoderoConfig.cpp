#include "QANMacLoderoConfig/QANMacLoderoConfig.h"

#include <cstdio>
#include <sys/utsname.h>
#include <utility>

#include "Ferrant/FRNetworkImpl.h"
#include "Ferrant/FRTesselFactoryImpl.h"
#include "Ferrant/FerrantEnvIds.h"
#include "Ferrant/FerrantJsonModelImpl.h"
#include "QANMacLoderoConfig/QANMacLoderoLogImpl.h"
#include "QANMacLoderoConfig/testing/ConfigReset.h"
#include "qan/notify/notification_center.h"

namespace {

constexpr const char* kTag = "QANMacLoderoConfig";
constexpr int64_t kPlatform = 10;
constexpr int64_t kUpdateMode = FerrantUpdateModeLaunch | FerrantUpdateModePeriodic |
                                FerrantUpdateModeBecomeActive | FerrantUpdateModeNetworkBack;

#define LODERO_LOG(level, ...) \
    QANMacTalonLogBridge::write(level, kTag, __FILE__, __func__, __LINE__, __VA_ARGS__)

std::string machineName() {
    struct utsname info {};
    return uname(&info) == 0 ? info.machine : "";
}

}  // namespace

const std::shared_ptr<QANMacLoderoConfig>& QANMacLoderoConfig::instance() {
    // Never destroyed: the service keeps calling it as its listener until the process ends.
    static auto* instance = new std::shared_ptr<QANMacLoderoConfig>(new QANMacLoderoConfig);
    return *instance;
}

QANMacLoderoConfig& QANMacLoderoConfig::sharedInstance() { return *instance(); }

std::optional<std::string> QANMacLoderoConfig::qan_loderoConfigC_stringOrNil(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

std::string QANMacLoderoConfig::systemVersion() {
    static std::atomic<long> major{0}, minor{0}, patch{0};
    struct utsname info {};
    long a = 0, b = 0, c = 0;
    const int parsed = uname(&info) == 0 ? std::sscanf(info.release, "%ld.%ld.%ld", &a, &b, &c) : 0;
    if (parsed >= 2) {
        major = a, minor = b, patch = parsed == 3 ? c : 0;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%ld.%ld.%ld", major.load(), minor.load(), patch.load());
    return text;
}

void QANMacLoderoConfig::setupWithUserId(const std::string& userId, const std::string& sentu,
                                         bool isRelease, const std::string& appId,
                                         const std::string& appKey,
                                         const std::optional<FerrantProfiles>& profiles) {
    bool didInit = false;
    configQueue_.sync([&] {
        if (hasInit_) {
            return;
        }
        std::lock_guard lock(mutex_);
        userId_ = userId, sentu_ = sentu, appId_ = appId, appKey_ = appKey;
        profiles_ = profiles;
        isRelease_ = isRelease;
        hasInit_ = true;
        didInit = true;
    });
    if (!didInit) {
        LODERO_LOG(QANMacLogLevelError, "[致命] LoderoConfig 已初始化，禁止重复初始化");
        return;
    }
    launchService();
    LODERO_LOG(QANMacLogLevelInfo, "LoderoConfig 初始化完成，userId:%@, sentu:%@, isRelease:%d",
               userId.c_str(), sentu.c_str(), isRelease ? 1 : 0);
}

void QANMacLoderoConfig::launchService() {
    LODERO_LOG(QANMacLogLevelInfo, "LoderoConfig 开始初始化底层SDK");
    auto depends = std::make_shared<FerrantDepends>();
    depends->setHttpImpl(FRNetworkImpl::sharedInstance());
    depends->setLogImpl(QANMacLoderoLogImpl::sharedInstance());
    depends->setKvImpl(FRTesselFactoryImpl::sharedInstance());
    depends->setJsonModelImpl(FerrantJsonModelImpl::sharedInstance());

    std::string sentu, appId, appKey;
    bool isRelease = false;
    std::optional<FerrantProfiles> profiles;
    {
        std::lock_guard lock(mutex_);
        sentu = sentu_, appId = appId_, appKey = appKey_, isRelease = isRelease_;
        profiles = profiles_;
    }
    auto settings = FerrantSDKSettings::settingWithAppId(appId, appKey, sentu, depends);
    if (!settings) {
        // Set-up stays done (it is never repeated); reads keep answering their defaults.
        LODERO_LOG(QANMacLogLevelError, "LoderoConfig 底层SDK初始化失败，appId为空");
        return;
    }
    settings->setSentu(sentu);
    settings->setGuid(sentu);
    settings->setPlatform(kPlatform);
    settings->setIsDebugPackage(!isRelease);
    settings->setEnvId(isRelease ? FerrantReleaseEnvId : FerrantTestEnvId);
    if (profiles && !profiles->empty()) {
        settings->setProfiles(*profiles);
    }
    settings->setUpdateMode(kUpdateMode);
    settings->setDeviceType(machineName());
    settings->setSystemVersion(systemVersion());

    // Registered at creation, so the start-up pull cannot finish unheard.
    auto sdk = FerrantSDK::createSDKWithSettings(settings, instance());
    {
        std::lock_guard lock(mutex_);
        settings_ = settings;
        ferrantSDK_ = sdk;
    }
    LODERO_LOG(QANMacLogLevelInfo, "LoderoConfig 底层SDK初始化完成");
}

std::shared_ptr<FerrantSDK> QANMacLoderoConfig::checkInit() const {
    if (!hasInit_) {
        LODERO_LOG(QANMacLogLevelError,
                   "[致命] LoderoConfig 未初始化，请先调用 "
                   "setupWithUserId:sentu:releaseMode:appId:appKey: 初始化");
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    return ferrantSDK_;
}

std::shared_ptr<FerrantSDK> QANMacLoderoConfig::serviceForRead() const {
    if (!hasInit_) {
        if (!toldReadsAnswerDefaults_.exchange(true)) {
            LODERO_LOG(QANMacLogLevelInfo, "LoderoConfig 未设置，读取均返回默认值");
        }
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    return ferrantSDK_;
}

void QANMacLoderoConfig::switchUserId(const std::string& userId) {
    (void)userId;
    (void)checkInit();
}

void QANMacLoderoConfig::switchSentu(const std::string& sentu) {
    auto sdk = checkInit();
    if (!hasInit_) {
        return;
    }
    if (sentu.empty()) {
        LODERO_LOG(QANMacLogLevelError, "切换sentu失败，sentu为空");
        return;
    }
    configQueue_.sync([&] {
        {
            std::lock_guard lock(mutex_);
            if (sentu == sentu_) {
                return;
            }
            sentu_ = sentu;
            if (settings_) {
                settings_->setSentu(sentu);
            }
        }
        if (sdk) {
            sdk->setSentu(sentu);
            sdk->switchGuid(sentu);
            sdk->updateConfigWithCompleteHandler([sentu](const QANError& error) {
                LODERO_LOG(QANMacLogLevelInfo, "切换sentu为:%@, 后，全量拉取了一次config，error %@",
                           sentu.c_str(), describe(error).c_str());
            });
        }
        LODERO_LOG(QANMacLogLevelInfo, "切换sentu为:%@", sentu.c_str());
    });
}

void QANMacLoderoConfig::switchEnvironment(bool isRelease) {
    auto sdk = checkInit();
    if (!hasInit_) {
        return;
    }
    configQueue_.sync([&] {
        {
            std::lock_guard lock(mutex_);
            if (isRelease == isRelease_) {
                return;
            }
            isRelease_ = isRelease;
        }
        if (sdk) {
            sdk->switchEnvironment(isRelease ? FerrantReleaseEnvId : FerrantTestEnvId);
        }
        LODERO_LOG(QANMacLogLevelInfo, "切换环境为:%@", isRelease ? "生产环境" : "测试环境");
    });
}

void QANMacLoderoConfig::setProfileValue(const std::string& value, const std::string& key) {
    auto sdk = checkInit();
    if (!sdk) {
        return;
    }
    configQueue_.sync([&] { sdk->setProfileValue(value, key); });
}

bool QANMacLoderoConfig::isSwitchOn(const std::string& key, bool defaultValue) {
    auto sdk = serviceForRead();
    return sdk ? sdk->isSwitchOn(key, defaultValue) : defaultValue;
}

int64_t QANMacLoderoConfig::intValueWithKey(const std::string& key, int64_t defaultValue) {
    auto sdk = serviceForRead();
    return sdk ? sdk->intValueWithKey(key, defaultValue) : defaultValue;
}

float QANMacLoderoConfig::floatValueWithKey(const std::string& key, float defaultValue) {
    auto sdk = serviceForRead();
    return sdk ? sdk->floatValueWithKey(key, defaultValue) : defaultValue;
}

std::optional<std::string> QANMacLoderoConfig::stringValueWithKey(
    const std::string& key, const std::optional<std::string>& defaultValue) {
    auto sdk = serviceForRead();
    return sdk ? sdk->stringValueWithKey(key, defaultValue) : defaultValue;
}

std::optional<nlohmann::json> QANMacLoderoConfig::arrayValueWithKey(
    const std::string& key, const std::optional<nlohmann::json>& defaultValue) {
    auto sdk = serviceForRead();
    return sdk ? sdk->arrayValueWithKey(key, defaultValue) : defaultValue;
}

std::optional<nlohmann::json> QANMacLoderoConfig::mapValueWithKey(
    const std::string& key, const std::optional<nlohmann::json>& defaultValue) {
    auto sdk = serviceForRead();
    return sdk ? sdk->mapValueWithKey(key, defaultValue) : defaultValue;
}

std::vector<std::string> QANMacLoderoConfig::allConfigKeys() {
    auto sdk = serviceForRead();
    return sdk ? sdk->allConfigKeys() : std::vector<std::string>{};
}

bool QANMacLoderoConfig::hasConfigInfoWithKey(const std::string& key) {
    auto sdk = serviceForRead();
    return sdk && sdk->configInfoWithKey(key).has_value();
}

void QANMacLoderoConfig::onConfigInfoInited() {
    LODERO_LOG(QANMacLogLevelInfo, "onConfigInfoInited");
}

void QANMacLoderoConfig::onConfigChanged(const std::vector<std::string>& keys) {
    LODERO_LOG(QANMacLogLevelInfo, "onConfigChanged: keys=%@", nlohmann::json(keys).dump().c_str());
}

void QANMacLoderoConfig::onGetConfigInfoInvoked(const std::string& key,
                                                const std::optional<FRConfigInfo>& configInfo,
                                                bool needReport) {
    (void)needReport;
    LODERO_LOG(QANMacLogLevelInfo, "onGetConfigInfoInvoked: key=%@, bool=%@, value=%@", key.c_str(),
               configInfo ? (configInfo->boolValue() ? "1" : "0") : nullptr,
               configInfo ? configInfo->configValue.c_str() : nullptr);
}

void QANMacLoderoConfig::onConfigRequestFinished(const QANError& error) {
    if (error) {
        LODERO_LOG(QANMacLogLevelError, "onConfigRequestFinished: error=%@",
                   describe(error).c_str());
        return;
    }
    LODERO_LOG(QANMacLogLevelInfo, "onConfigRequestFinished: success, hasNotified=%@",
               hasNotifiedFirstRequestFinished_ ? "1" : "0");
}

void QANMacLoderoConfig::onConfigPullTypeAllProcessFinished(const QANError& error) {
    if (error) {
        LODERO_LOG(QANMacLogLevelError, "onConfigPullTypeAllProcessFinished: error=%@",
                   describe(error).c_str());
        return;
    }
    LODERO_LOG(QANMacLogLevelInfo, "onConfigPullTypeAllProcessFinished: success, hasNotified=%@",
               hasNotifiedFirstRequestFinished_ ? "1" : "0");
    if (!hasNotifiedFirstRequestFinished_.exchange(true)) {
        qan::notify::NotificationCenter::defaultCenter().post(
            kQANLoderoConfigRequestFinishedNotification);
    }
}

void qanmac_lodero::testing::resetConfig() {
    QANMacLoderoConfig& config = QANMacLoderoConfig::sharedInstance();
    std::shared_ptr<FerrantSDK> sdk;
    config.configQueue_.sync([&] {
        std::lock_guard lock(config.mutex_);
        sdk = std::move(config.ferrantSDK_);
        config.settings_.reset();
        config.userId_.clear();
        config.sentu_.clear();
        config.appId_.clear();
        config.appKey_.clear();
        config.profiles_.reset();
        config.isRelease_ = false;
        config.hasInit_ = false;
        config.hasNotifiedFirstRequestFinished_ = false;
        config.toldReadsAnswerDefaults_ = false;
    });
    if (sdk) sdk->waitForPendingEvents();
}
