#include "QANMacSentu/QANMacSentu.h"

#include "QANMacSentu/SentuLocalService.h"
#include "QANMacSentu/testing/SentuReset.h"
#include "QANMacTessel/QANMacTessel.h"
#include "SentuCore.h"
#include "SentuLog.h"

const char* const QANMacSentuDidBecomeReadyNotification = "QANMacSentuDidBecomeReadyNotification";
const char* const QANMacSentuReadyUserInfoKeySentu16 = "sentu16";
const char* const QANMacSentuReadyUserInfoKeySentu36 = "sentu36";

QANMacSentu& QANMacSentu::sharedInstance() {
    // Never destroyed: its queue and service live until the process ends.
    static auto* instance = new QANMacSentu(
        Environment{[](const std::string&) { return std::make_unique<SentuLocalService>(); },
                    []() -> QANMacTessel& { return QANMacTessel::publicTessel(); }});
    return *instance;
}

QANMacSentu::QANMacSentu(Environment environment)
    : core_(std::make_shared<Core>(std::move(environment))) {}

QANMacSentu::~QANMacSentu() {
    // The service goes first, here, so that none of its threads ends up destroying the core.
    stopService();
}

void QANMacSentu::stopService() {
    std::unique_ptr<SentuService> service;
    core_->protectionQueue.sync([&] {
        service = std::move(core_->instSentuService);
        core_->isInitialized = false;
    });
    service.reset();
}

void QANMacSentu::setupWithAppKey(const std::string& appKey, bool isRelease) {
    core_->protectionQueue.async(
        [core = core_.get(), appKey, isRelease] { core->setup(appKey, isRelease); });
}

void QANMacSentu::preWarm() {
    core_->protectionQueue.async([core = core_.get()] {
        if (!core->checkInitialized()) return;
        SENTU_LOG(QANMacLogLevelInfo, "Sentu 预热（异步）");
        core->beginFetch(nullptr);
    });
}

void QANMacSentu::fetch() {
    core_->protectionQueue.sync([core = core_.get()] {
        if (!core->checkInitialized()) return;
        SENTU_LOG(QANMacLogLevelInfo, "Sentu 同步拉取");
        core->applyContent(core->instSentuService->fetchSync());
        SENTU_LOG(QANMacLogLevelInfo, "Sentu 同步拉取完成，sentu: %@, sentu36: %@",
                  core->sentu.c_str(), core->sentuNew.c_str());
    });
}

std::string QANMacSentu::getSentu() {
    std::string result;
    core_->protectionQueue.sync([&] { result = core_->cachedIdentifier(false); });
    return result;
}

std::string QANMacSentu::getSentu36() {
    std::string result;
    core_->protectionQueue.sync([&] { result = core_->cachedIdentifier(true); });
    return result;
}

void QANMacSentu::getSENTUWithBlock(SentuBlock block) {
    core_->protectionQueue.async([core = core_.get(), block = std::move(block)]() mutable {
        if (!core->checkInitialized()) {
            Core::answer(block, {}, {});
            return;
        }
        core->beginFetch(std::move(block));
    });
}

std::optional<std::string> QANMacSentu::getPelintVersion() {
    std::lock_guard lock(core_->versionMutex);
    return core_->version;
}

void QANMacSentu::setTokenExchangeProxy(TokenExchangeProxy proxy) {
    core_->protectionQueue.sync([&] {
        SENTU_LOG(QANMacLogLevelInfo, "Sentu token 换取代理%@", proxy ? "已注入" : "已清除");
        core_->tokenExchangeProxy = std::move(proxy);
    });
}

void QANMacSentu::setNetworkReachableProvider(NetworkReachableProvider provider) {
    core_->protectionQueue.sync([&] {
        SENTU_LOG(QANMacLogLevelInfo, "Sentu 网络可达性代理%@", provider ? "已注入" : "已清除");
        core_->networkReachableProvider = std::move(provider);
    });
}

std::string QANMacSentu::getToken() {
    std::string token;
    core_->protectionQueue.sync([&] {
        if (core_->checkInitialized()) token = core_->instSentuService->token();
    });
    return token;
}

std::string QANMacSentu::getUSKeyWithBusId(const std::string& busId, const std::string& busInfos) {
    if (busId.empty()) {
        SENTU_LOG(QANMacLogLevelWarn, "USKey 生成跳过：busId 为空");
        return {};
    }
    std::string key;
    core_->protectionQueue.sync([&] { key = core_->uskey(busId, busInfos); });
    return key;
}

std::optional<std::string> QANMacSentu::qan_sentu_stringOrNil(const char* text) {
    if (!text) return std::nullopt;
    return std::string(text);
}

void qanmac_sentu::testing::resetSentu() {
    QANMacSentu& facade = QANMacSentu::sharedInstance();
    facade.stopService();
    facade.core_ = std::make_shared<QANMacSentu::Core>(facade.core_->environment);
}
