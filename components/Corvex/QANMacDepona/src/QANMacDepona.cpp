#include "QANMacDepona/QANMacDepona.h"

#include <filesystem>
#include <sys/utsname.h>
#include <utility>

#include "Depona/DeponaCenter.h"
#include "Depona/DeponaParam.h"
#include "Depona/testing/CenterReset.h"
#include "QANMacDepona/QANMacDeponaDependImpl.h"
#include "QANMacDepona/testing/DeponaReset.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacLoderoConfig/QANMacTalonLogBridge.h"
#include "qan/lifecycle/process_identity.h"

namespace {

constexpr const char* kTag = "QANMacDeponaDependImpl";
constexpr int64_t kPlatform = 3;

#define DEPONA_LOG(level, ...) \
    QANMacTalonLogBridge::write(level, kTag, __FILE__, __func__, __LINE__, __VA_ARGS__)

std::string machineName() {
    struct utsname info {};
    return uname(&info) == 0 ? info.machine : "";
}

std::string idList(const std::vector<std::string>& ids) {
    std::string text = "(";
    for (size_t i = 0; i < ids.size(); ++i) {
        text += (i ? ", " : "") + ids[i];
    }
    return text + ")";
}

}  // namespace

QANMacDepona& QANMacDepona::sharedInstance() {
    static auto* instance = new QANMacDepona;
    return *instance;
}

void QANMacDepona::setupWithAppId(
    const std::string& appId, const std::string& appKey, bool isRelease,
    const std::optional<std::string>& sentu, const std::string& resStoragePath, int64_t updateMode,
    double updateInternalTime, std::shared_ptr<DeponaDownloadProtocol> downloadImpl,
    const std::optional<std::map<std::string, std::string>>& variantMap) {
    std::lock_guard lock(mutex_);
    if (isInitialized_) {
        DEPONA_LOG(QANMacLogLevelError, "[QANMacDepona] Already initialized.");
        return;
    }
    if (appId.empty() || appKey.empty()) {
        DEPONA_LOG(QANMacLogLevelError, "[QANMacDepona] Invalid init params.");
        return;
    }
    const std::string env = isRelease ? DeponaOnlineEnv : DeponaTestEnv;
    const auto identity = qan::lifecycle::ProcessIdentity::current();

    DeponaParam param;
    param.appVersion = identity.shortVersion + "." + identity.buildNumber;
    param.platform = kPlatform;
    param.setSentu(sentu.value_or(""));
    param.deviceType = machineName();
    param.systemVersion = QANMacLoderoConfig::systemVersion();
    param.localPresetResPath = (identity.resourcesPath / "depona").string();
    param.callbackOnMainThread = false;
    param.resStoragePath = resStoragePath;
    param.configUpdateMode = updateMode;
    param.configUpdateInterval = updateInternalTime;
    param.enableLoadIndependentProfile = true;
    param.validatePresetRes = false;
    param.variantMap = variantMap;
    param.depends = QANMacDeponaDependImpl::dependsWithCustomDownloadImpl(std::move(downloadImpl));

    auto& center = DeponaCenter::sharedInstance();
    center.initSDK(param);
    auto hub = center.deponaWithAppId(appId, appKey, env);
    if (!hub) {
        DEPONA_LOG(QANMacLogLevelError, "[QANMacDepona] Invalid init params.");
        return;
    }
    appId_ = appId, appKey_ = appKey, env_ = env;
    currentSentu_ = param.sentu;
    depona_ = std::move(hub);
    isInitialized_ = true;
    DEPONA_LOG(QANMacLogLevelInfo,
               "[QANMacDepona] Depona initialized env:%@ appVersion:%@ sentu36:%@", env.c_str(),
               param.appVersion.c_str(), param.sentu.c_str());
}

std::shared_ptr<Depona> QANMacDepona::depona() {
    std::lock_guard lock(mutex_);
    if (!isInitialized_) {
        DEPONA_LOG(QANMacLogLevelError,
                   "[QANMacDepona] Not initialized, call setupWithAppId:appKey:env: first.");
        return nullptr;
    }
    return depona_;
}

std::shared_ptr<Depona> QANMacDepona::hubFor(const char* operation) {
    auto hub = depona();
    if (!hub) {
        DEPONA_LOG(QANMacLogLevelError, "[QANMacDepona] %s 未初始化", operation);
    }
    return hub;
}

std::optional<DeponaModel> QANMacDepona::resourceWithId(const std::string& resId,
                                                        bool preferLocal) {
    return resourceWithId(resId, preferLocal, true);
}

std::optional<DeponaModel> QANMacDepona::resourceWithId(const std::string& resId, bool preferLocal,
                                                        bool needValidate) {
    auto hub = hubFor("resourceWithId:");
    if (!hub) {
        return std::nullopt;
    }
    if (resId.empty()) {
        DEPONA_LOG(QANMacLogLevelError, "[QANMacDepona] resourceWithId: resId为空");
        return std::nullopt;
    }
    auto model = preferLocal ? hub->resWithId(resId, needValidate)
                             : hub->latestResWithId(resId, needValidate);
    DEPONA_LOG(QANMacLogLevelInfo,
               preferLocal ? "[QANMacDepona] 获取本地资源 resId:%@ result:%@"
                           : "[QANMacDepona] 获取本地最新资源 resId:%@ result:%@",
               resId.c_str(), model ? "有结果" : "无结果");
    return model;
}

void QANMacDepona::loadResourceWithId(const std::string& resId, bool preferLocal,
                                      Depona::Progress progress, Depona::Completed completed) {
    const auto refuse = [&completed](int64_t code, const char* message) {
        if (completed) {
            completed(false, QANError{"QANMacDepona", code, message}, std::nullopt);
        }
    };
    auto hub = hubFor("loadResourceWithId:");
    if (!hub) {
        return refuse(-1, "Depona未初始化");
    }
    if (resId.empty()) {
        DEPONA_LOG(QANMacLogLevelError, "[QANMacDepona] loadResourceWithId: resId为空");
        return refuse(-2, "resId为空");
    }
    auto done = [resId, preferLocal, completed](bool ok, const QANError& error,
                                                const std::optional<DeponaModel>& model) {
        DEPONA_LOG(QANMacLogLevelInfo,
                   preferLocal
                       ? "[QANMacDepona] loadResourceWithId(local): %@, success:%d, error:%@"
                       : "[QANMacDepona] loadResourceWithId(latest): %@, success:%d, error:%@",
                   resId.c_str(), ok ? 1 : 0, describe(error).c_str());
        if (completed) {
            completed(ok, error, model);
        }
    };
    if (preferLocal) {
        hub->loadWithId(resId, std::move(progress), std::move(done));
    } else {
        hub->loadLatestWithId(resId, std::move(progress), std::move(done));
    }
}

namespace {

// Wraps a batch completion with its result line.
Depona::BatchCompleted loggedBatch(const char* format, std::string what,
                                   Depona::BatchCompleted completed) {
    return [format, what = std::move(what), completed](
               bool allSuccess, const std::map<std::string, DeponaModel>& models,
               const std::map<std::string, QANError>& errors) {
        DEPONA_LOG(QANMacLogLevelInfo, format, what.c_str(), allSuccess ? 1 : 0);
        if (completed) {
            completed(allSuccess, models, errors);
        }
    };
}

void refuseBatch(const Depona::BatchCompleted& completed) {
    if (completed) {
        completed(false, {}, {});
    }
}

}  // namespace

void QANMacDepona::batchLoadResourcesWithIds(const std::vector<std::string>& resIds,
                                             bool preferLocal, Depona::BatchProgress progress,
                                             Depona::BatchCompleted completed) {
    auto hub = hubFor("batchLoadResourcesWithIds:");
    if (!hub) {
        return refuseBatch(completed);
    }
    if (resIds.empty()) {
        DEPONA_LOG(QANMacLogLevelError, "[QANMacDepona] batchLoadResourcesWithIds: resIds为空");
        return refuseBatch(completed);
    }
    if (preferLocal) {
        hub->batchLoadWithIds(
            resIds, std::move(progress),
            loggedBatch("[QANMacDepona] batchLoadResourcesWithIds(local): %@, allSuccess:%d",
                        idList(resIds), std::move(completed)));
    } else {
        hub->batchLoadLatestWithIds(
            resIds, std::move(progress),
            loggedBatch("[QANMacDepona] batchLoadResourcesWithIds(latest): %@, allSuccess:%d",
                        idList(resIds), std::move(completed)));
    }
}

void QANMacDepona::batchLoadResourcesWithSceneId(const std::string& sceneId, bool preferLocal,
                                                 Depona::BatchProgress progress,
                                                 Depona::BatchCompleted completed) {
    auto hub = hubFor("batchLoadResourcesWithSceneId:");
    if (!hub) {
        return refuseBatch(completed);
    }
    if (sceneId.empty()) {
        DEPONA_LOG(QANMacLogLevelError,
                   "[QANMacDepona] batchLoadResourcesWithSceneId: sceneId为空");
        return refuseBatch(completed);
    }
    if (preferLocal) {
        hub->batchLoadWithSceneId(
            sceneId, std::move(progress),
            loggedBatch("[QANMacDepona] batchLoadResourcesWithSceneId(local): %@, allSuccess:%d",
                        sceneId, std::move(completed)));
    } else {
        hub->batchLoadLatestWithSceneId(
            sceneId, std::move(progress),
            loggedBatch("[QANMacDepona] batchLoadResourcesWithSceneId(latest): %@, allSuccess:%d",
                        sceneId, std::move(completed)));
    }
}

bool QANMacDepona::cancelDownloadWithId(const std::string& resId) {
    auto hub = hubFor("cancelDownloadWithId:");
    if (!hub) {
        return false;
    }
    if (resId.empty()) {
        DEPONA_LOG(QANMacLogLevelError, "[QANMacDepona] cancelDownloadWithId: resId为空");
        return false;
    }
    const bool cancelled = hub->cancelDownloadWithId(resId);
    DEPONA_LOG(QANMacLogLevelInfo, "[QANMacDepona] cancelDownloadWithId:%@ result:%d",
               resId.c_str(), cancelled ? 1 : 0);
    return cancelled;
}

void QANMacDepona::deleteResWithId(const std::string& resId, int64_t version) {
    auto hub = hubFor("deleteResWithId:version:");
    if (!hub) {
        return;
    }
    DeponaConfigItem item;
    item.resId = resId;
    item.version = version;
    hub->deleteWithModel(item);
    DEPONA_LOG(QANMacLogLevelInfo, "[QANMacDepona] deleteResWithId:%@ version:%ld", resId.c_str(),
               static_cast<long>(version));
}

void QANMacDepona::deleteResWithId(const std::string& resId) {
    auto hub = hubFor("deleteResWithId:");
    if (!hub) {
        return;
    }
    hub->deleteWithId(resId);
    DEPONA_LOG(QANMacLogLevelInfo, "[QANMacDepona] deleteResWithId:%@", resId.c_str());
}

void QANMacDepona::deleteAllRes() {
    auto hub = hubFor("deleteAllRes:");
    if (!hub) {
        return;
    }
    hub->deleteAll();
    DEPONA_LOG(QANMacLogLevelInfo, "[QANMacDepona] deleteAllRes");
}

std::optional<std::map<std::string, DeponaConfigItem>> QANMacDepona::allDeponaConfigDict() {
    auto hub = hubFor("allDeponaConfigDict:");
    return hub ? std::optional(hub->allDeponaConfigDict()) : std::nullopt;
}

std::optional<DeponaConfigItem> QANMacDepona::fetchedResConfigWithId(const std::string& resId) {
    auto hub = hubFor("fetchedResConfigWithId:");
    return hub ? hub->fetchedResConfigWithId(resId) : std::nullopt;
}

int64_t QANMacDepona::getResStatusWithId(const std::string& resId) {
    auto hub = hubFor("getResStatusWithId:");
    return hub ? hub->resStatusWithId(resId) : DeponaResStatusNotInitialized;
}

void QANMacDepona::updateAllConfigs(std::function<void(const QANError& error)> completed) {
    auto hub = hubFor("updateAllConfigs:");
    if (!hub) {
        if (completed) {
            completed(QANError{QANMacDeponaErrorDomain, -1, "resub is not initialized."});
        }
        return;
    }
    hub->updateAllConfigsWithCompleted(std::move(completed));
}

void QANMacDepona::switchSentu(const std::string& sentu) {
    std::shared_ptr<Depona> hub;
    {
        std::lock_guard lock(mutex_);
        if (!isInitialized_ || sentu.empty()) {
            DEPONA_LOG(QANMacLogLevelWarn,
                       "[QANMacDepona] switchSentu ignored, invalid state or sentu");
            return;
        }
        if (sentu == currentSentu_) {
            return;
        }
        hub = depona_;
    }
    auto client = hub->getConfigSDK();
    if (!client) {
        DEPONA_LOG(QANMacLogLevelWarn,
                   "[QANMacDepona] switchSentu ignored, config SDK unavailable");
        return;
    }
    {
        std::lock_guard lock(mutex_);
        currentSentu_ = sentu;
    }
    client->setSentu(sentu);
    client->switchGuid(sentu);
    client->updateConfigWithCompleteHandler([sentu](const QANError& error) {
        DEPONA_LOG(QANMacLogLevelInfo, "[QANMacDepona] switchSentu:%@ completed, error:%@",
                   sentu.c_str(), describe(error).c_str());
    });
}

void QANMacDepona::setCustomPropertyValue(const std::string& value, const std::string& key) {
    if (auto hub = hubFor("setCustomPropertyValue:")) {
        hub->setCustomPropertyValue(value, key);
    }
}

void QANMacDepona::addResRefreshListener(std::shared_ptr<DeponaResRefreshListener> listener) {
    if (auto hub = hubFor("addResRefreshListener:")) {
        hub->addResRefreshListener(std::move(listener));
    }
}

void QANMacDepona::removeResRefreshListener(
    const std::shared_ptr<DeponaResRefreshListener>& listener) {
    if (auto hub = hubFor("removeResRefreshListener:")) {
        hub->removeResRefreshListener(listener);
    }
}

void qanmac_depona::testing::resetDepona() {
    QANMacDepona& facade = QANMacDepona::sharedInstance();
    {
        std::lock_guard lock(facade.mutex_);
        facade.depona_.reset();
        facade.appId_.clear();
        facade.appKey_.clear();
        facade.env_.clear();
        facade.currentSentu_.clear();
        facade.isInitialized_ = false;
    }
    depona::testing::resetCenter();
}
