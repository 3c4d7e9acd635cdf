#include "SentuCore.h"

#include <atomic>
#include <exception>

#include "QANMacTessel/QANMacTessel.h"
#include "SentuLog.h"
#include "SentuTokenExchange.h"
#include "SentuUtilityQueue.h"
#include "qan/dispatch/main_loop.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/notify/notification_center.h"

namespace {

constexpr const char* kPersistedSentu = "qan_sentu";
constexpr const char* kPersistedSentu36 = "qan_sentu36";

std::string applicationVersion() {
    auto identity = qan::lifecycle::ProcessIdentity::current();
    if (identity.shortVersion.empty()) return {};
    if (identity.buildNumber.empty()) return identity.shortVersion;
    return identity.shortVersion + "." + identity.buildNumber;
}

}  // namespace

void QANMacSentu::Core::setup(const std::string& key, bool isRelease) {
    if (isInitialized) {
        SENTU_LOG(QANMacLogLevelWarn, "Sentu 已初始化，无需重复初始化");
        return;
    }
    if (key.empty()) {
        SENTU_LOG(QANMacLogLevelError, "Sentu 初始化失败：appKey 不能为空！");
        return;
    }
    auto service = environment.makeService ? environment.makeService(key) : nullptr;
    if (!service) {
        SENTU_LOG(QANMacLogLevelError, "Sentu 初始化失败：无法创建设备标识服务");
        return;
    }
    appKey = key;
    service->setMainInstance(true);
    if (!isRelease) service->setDebugMode(true);
    service->setLogCallback([](const std::string& line) {
        SENTU_LOG(QANMacLogLevelInfo, "[SentuSDK] %@", line.c_str());
    });
    service->start();
    {
        std::lock_guard lock(versionMutex);
        version = service->version();
    }
    instSentuService = std::move(service);
    isInitialized = true;
    SENTU_LOG(QANMacLogLevelInfo, "Sentu 初始化成功");
}

bool QANMacSentu::Core::checkInitialized() {
    if (isInitialized && instSentuService) return true;
    SENTU_LOG(QANMacLogLevelError, "Sentu 未初始化，请先调用 setupWithAppKey: 初始化！");
    return false;
}

std::string QANMacSentu::Core::persisted(const char* key) {
    if (!environment.publicStore) return {};
    return environment.publicStore().getStringForKey(std::string(key)).value_or(std::string());
}

void QANMacSentu::Core::persist(const std::string& value, const char* key) {
    if (!value.empty() && environment.publicStore) {
        environment.publicStore().setString(value, std::string(key));
    }
}

void QANMacSentu::Core::answer(const SentuBlock& block, const std::string& q16,
                               const std::string& q36) {
    if (!block) return;
    qan::dispatch::mainQueue().async([block, q16, q36] { block(q16, q36); });
}

void QANMacSentu::Core::postSentuReadyNotification_unsafeQ16(const std::string& q16,
                                                             const std::string& q36) {
    SENTU_LOG(QANMacLogLevelInfo, "sentu36 由空变为有，广播就绪通知 q16:%@ q36:%@", q16.c_str(),
              q36.c_str());
    qan::dispatch::mainQueue().async([q16, q36] {
        qan::notify::NotificationCenter::defaultCenter().post(
            QANMacSentuDidBecomeReadyNotification, {},
            {{QANMacSentuReadyUserInfoKeySentu16, q16}, {QANMacSentuReadyUserInfoKeySentu36, q36}});
    });
}

void QANMacSentu::Core::applyContent(const SentuContent& content) {
    sentuContent = content;
    const bool longWasEmpty = sentuNew.empty();
    if (!content.oldSentu.empty()) sentu = content.oldSentu;
    if (!content.newSentu.empty()) sentuNew = content.newSentu;
    persist(sentu, kPersistedSentu);
    persist(sentuNew, kPersistedSentu36);
    if (longWasEmpty && !sentuNew.empty() && firstFetchFinished) {
        postSentuReadyNotification_unsafeQ16(sentu, sentuNew);
    }
}

std::string QANMacSentu::Core::cachedIdentifier(bool longIdentifier) {
    std::string& cached = longIdentifier ? sentuNew : sentu;
    if (!checkInitialized()) return {};
    if (!cached.empty()) return cached;
    applyContent(instSentuService->fetchSync());
    if (!cached.empty()) return cached;
    return persisted(longIdentifier ? kPersistedSentu36 : kPersistedSentu);
}

void QANMacSentu::Core::beginFetch(SentuBlock block) {
    if (!sentuNew.empty()) {
        firstFetchFinished = true;
        SENTU_LOG(QANMacLogLevelInfo, "Sentu 获取完成（缓存），sentu: %@, sentu36: %@",
                  sentu.c_str(), sentuNew.c_str());
        answer(block, sentu, sentuNew);
        return;
    }
    if (block) pendingSentuBlocks.push_back(std::move(block));
    if (fetchInFlight) return;
    fetchInFlight = true;
    std::weak_ptr<Core> weak = weak_from_this();
    instSentuService->fetchAsync([weak](SentuContent content) {
        if (auto core = weak.lock()) {
            core->protectionQueue.async(
                [raw = core.get(), content] { raw->onFetchCompleted(content); });
        }
    });
}

void QANMacSentu::Core::onFetchCompleted(const SentuContent& content) {
    // Only a fetch this facade started may finish its waiting callers.
    if (!fetchInFlight) return;
    applyContent(content);
    SENTU_LOG(QANMacLogLevelInfo, "Sentu 异步获取完成，sentu: %@, sentu36: %@",
              content.oldSentu.c_str(), content.newSentu.c_str());
    if (pendingSentuBlocks.empty() || !sentuNew.empty()) {
        finishFetch(sentu, sentuNew);
        return;
    }
    const std::string persistedLong = persisted(kPersistedSentu36);
    if (!persistedLong.empty()) {
        const std::string persistedShort = persisted(kPersistedSentu);
        SENTU_LOG(QANMacLogLevelInfo, "Sentu 获取完成（Tessel兜底），sentu: %@, sentu36: %@",
                  persistedShort.c_str(), persistedLong.c_str());
        finishFetch(persistedShort, persistedLong);
        return;
    }
    runTokenExchange();
}

void QANMacSentu::Core::finishFetch(const std::string& q16, const std::string& q36) {
    fetchInFlight = false;
    std::vector<SentuBlock> blocks;
    blocks.swap(pendingSentuBlocks);
    if (!firstFetchFinished && !blocks.empty()) firstFetchFinished = true;
    for (const auto& block : blocks) answer(block, q16, q36);
}

void QANMacSentu::Core::runTokenExchange() {
    SENTU_LOG(QANMacLogLevelInfo, "Sentu token 兜底开始，代理状态:%@",
              tokenExchangeProxy ? "已注入" : "未注入");
    if (!sentuNew.empty()) {
        finishFetch(sentu, sentuNew);
        return;
    }
    if (!tokenExchangeProxy) {
        SENTU_LOG(QANMacLogLevelWarn, "Sentu token 兜底未注入网络代理");
        finishFetch(sentu, sentuNew);
        return;
    }
    if (networkReachableProvider && !networkReachableProvider()) {
        SENTU_LOG(QANMacLogLevelInfo, "Sentu token 兜底跳过：当前明确网络不可达");
        finishFetch(sentu, sentuNew);
        return;
    }
    const std::string token = instSentuService->token();
    if (token.empty()) {
        SENTU_LOG(QANMacLogLevelWarn, "Sentu token 兜底跳过：SDK 未返回 token");
        finishFetch(sentu, sentuNew);
        return;
    }
    nlohmann::json body = qan::sentu::tokenExchangeBody(token);
    SENTU_LOG(QANMacLogLevelInfo,
              "Sentu token 兜底请求：api:qanmac_get_sentu_by_token platform:%@ use_q16:%@ "
              "tokenLength:%lu token:%@ y_sentu36:<未设置>",
              body["platform"].dump().c_str(), body["use_q16"].get<bool>() ? "1" : "0",
              static_cast<unsigned long>(token.size()), qan::sentu::maskedToken(token).c_str());

    // The proxy answers once; a second answer would finish a later fetch's callers.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<Core> weak = weak_from_this();
    TokenExchangeSuccess success = [weak, answered](const nlohmann::json& response) {
        if (answered->exchange(true)) return;
        if (auto core = weak.lock()) {
            core->protectionQueue.async(
                [raw = core.get(), response] { raw->onTokenExchangeAnswer(response); });
        }
    };
    TokenExchangeFailure failure = [weak, answered](const QANError& error) {
        if (answered->exchange(true)) return;
        if (auto core = weak.lock()) {
            core->protectionQueue.async([raw = core.get(), error] {
                SENTU_LOG(QANMacLogLevelWarn, "Sentu token 兜底网络失败：%@",
                          describe(error).c_str());
                raw->finishFetch(raw->sentu, raw->sentuNew);
            });
        }
    };
    qan::sentu::utilityQueue().async([proxy = tokenExchangeProxy, body, success, failure] {
        try {
            proxy(body, success, failure);
        } catch (const std::exception& e) {
            failure(QANError{"QANMacSentu", -1, e.what()});
        } catch (...) {
            failure(QANError{"QANMacSentu", -1, "token exchange proxy failed"});
        }
    });
}

void QANMacSentu::Core::onTokenExchangeAnswer(const nlohmann::json& response) {
    const auto answer = qan::sentu::readTokenExchangeAnswer(response);
    if (!answer.accepted()) {
        SENTU_LOG(QANMacLogLevelWarn, "Sentu token 兜底失败，code:%ld",
                  static_cast<long>(answer.code));
        finishFetch(sentu, sentuNew);
        return;
    }
    persist(answer.q16, kPersistedSentu);
    persist(answer.q36, kPersistedSentu36);
    SENTU_LOG(QANMacLogLevelInfo, "Sentu token 兜底换取成功，sentu: %@, sentu36: %@",
              answer.q16.c_str(), answer.q36.c_str());
    const std::string q16 = answer.q16.empty() ? sentu : answer.q16;
    if (firstFetchFinished) postSentuReadyNotification_unsafeQ16(q16, answer.q36);
    finishFetch(q16, answer.q36);
}

std::string QANMacSentu::Core::uskey(const std::string& busId, const std::string& busInfos) {
    if (!isInitialized || !instSentuService) {
        SENTU_LOG(QANMacLogLevelError, "USKey 生成失败：Sentu 未初始化，请先调用 setupWithAppKey:");
        return {};
    }
    SentuKeyGenerator* generator = instSentuService->keyGenerator();
    if (!generator) {
        SENTU_LOG(QANMacLogLevelError, "USKey 生成失败：密钥生成器不可用");
        return {};
    }
    if (!uskeyReady) {
        const std::string appVersion = applicationVersion();
        if (!generator->initialize(appKey, appVersion)) {
            SENTU_LOG(QANMacLogLevelError, "USKey 初始化失败 appVer:%@", appVersion.c_str());
            return {};
        }
        uskeyReady = true;
        SENTU_LOG(QANMacLogLevelInfo, "USKey 初始化完成 appVer:%@", appVersion.c_str());
    }
    std::string q36 = sentuNew.empty() ? persisted(kPersistedSentu36) : sentuNew;
    if (q36.empty()) {
        SENTU_LOG(QANMacLogLevelWarn, "USKey 生成时 q36 为空，将按空核上报 busId:%@",
                  busId.c_str());
    }
    auto key = generator->generate(busId, q36, busInfos);
    if (!key) {
        SENTU_LOG(QANMacLogLevelWarn, "USKey 生成失败 busId:%@", busId.c_str());
        return {};
    }
    SENTU_LOG(QANMacLogLevelInfo, "USKey 生成完成 busId:%@ q36Len:%lu uskeyLen:%lu", busId.c_str(),
              static_cast<unsigned long>(q36.size()), static_cast<unsigned long>(key->size()));
    return *key;
}
