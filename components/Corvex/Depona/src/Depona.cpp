#include "Depona/Depona.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

#include "Ferrant/FerrantDepends.h"
#include "Ferrant/FerrantEnvIds.h"
#include "Ferrant/TalonStorageId.h"

namespace {

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

QANError deponaError(int64_t code, const std::string& message) {
    return QANError{DeponaErrorDomain, code, message};
}

std::shared_ptr<FerrantSDK> makeConfigSDK(const std::string& appId, const std::string& appKey,
                                          const std::string& env, const DeponaParam& param) {
    if (!param.depends) {
        return nullptr;
    }
    auto depends = std::make_shared<FerrantDepends>();
    depends->setHttpImpl(param.depends->netImpl());
    depends->setLogImpl(param.depends->logImpl());
    depends->setKvImpl(param.depends->kvFactoryImpl());
    depends->setJsonModelImpl(param.depends->jsonModelImpl());
    auto settings = FerrantSDKSettings::settingWithAppId(appId, appKey, param.sentu, depends);
    if (!settings) {
        return nullptr;
    }
    settings->setSentu(param.sentu);
    settings->setEnvId(env == DeponaOnlineEnv ? FerrantReleaseEnvId : FerrantTestEnvId);
    settings->setUpdateMode(param.configUpdateMode);
    if (param.configUpdateInterval > 0) {
        settings->setUpdateDuration(param.configUpdateInterval);
    }
    settings->setDeviceType(param.deviceType);
    settings->setSystemVersion(param.systemVersion);
    if (param.variantMap) {
        settings->setProfiles(*param.variantMap);
    }
    return FerrantSDK::createSDKWithSettings(settings);
}

}  // namespace

Depona::Depona(std::string appId, std::string appKey, std::string env, const DeponaParam& param)
    : appId_(std::move(appId)),
      appKey_(std::move(appKey)),
      env_(std::move(env)),
      param_(param),
      configSDK_(makeConfigSDK(appId_, appKey_, env_, param_)) {
    if (param_.depends && param_.depends->kvFactoryImpl()) {
        locks_ = param_.depends->kvFactoryImpl()->storageWithId(
            talonStorageId("depona_locks", {appId_, env_}));
    }
}

std::string Depona::folderOf(const std::string& resId) const {
    return (std::filesystem::path(param_.resStoragePath) / resId).string();
}

std::string Depona::fileOf(const std::string& resId, int64_t version) const {
    return (std::filesystem::path(folderOf(resId)) / std::to_string(version) / resId).string();
}

std::map<std::string, DeponaConfigItem> Depona::allDeponaConfigDict() {
    std::map<std::string, DeponaConfigItem> items;
    if (!configSDK_) {
        return items;
    }
    for (const auto& key : configSDK_->allConfigKeys()) {
        auto item = fetchedResConfigWithId(key);
        if (item) {
            items[key] = *item;
        }
    }
    return items;
}

std::optional<DeponaConfigItem> Depona::fetchedResConfigWithId(const std::string& resId) {
    if (!configSDK_ || !isPlainName(resId)) {
        return std::nullopt;
    }
    auto value = configSDK_->mapValueWithKey(resId, std::nullopt);
    auto item = value ? DeponaConfigItem::fromJson(*value) : std::nullopt;
    // A record filed under another id never stands in for this one.
    if (!item || item->resId != resId) {
        return std::nullopt;
    }
    return item;
}

std::vector<int64_t> Depona::localVersions(const std::string& resId) {
    std::vector<int64_t> versions;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folderOf(resId), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || name.size() > 18) {
            continue;
        }
        if (std::filesystem::is_regular_file(entry.path() / resId, ec)) {
            versions.push_back(std::stoll(name));
        }
    }
    std::sort(versions.begin(), versions.end());
    return versions;
}

std::optional<int64_t> Depona::lockedVersion(const std::string& resId) {
    auto text = locks_ ? locks_->stringForKey(resId) : std::nullopt;
    if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos ||
        text->size() > 18) {
        return std::nullopt;
    }
    return std::stoll(*text);
}

void Depona::lock(const std::string& resId, int64_t version) {
    if (locks_) {
        locks_->setString(std::to_string(version), resId);
    }
}

std::optional<DeponaModel> Depona::validCopy(const DeponaConfigItem& item, bool needValidate) {
    const std::string path = fileOf(item.resId, item.version);
    auto file = param_.depends ? param_.depends->fileImpl() : nullptr;
    if (!file || !file->fileExists(path)) {
        return std::nullopt;
    }
    if (needValidate && !item.md5.empty() && file->md5OfFile(path) != item.md5) {
        return std::nullopt;
    }
    DeponaModel model;
    model.resId = item.resId;
    model.version = item.version;
    model.taskId = item.resId;
    model.size = item.size;
    model.md5 = item.md5;
    model.downloadUrl = item.downloadUrl;
    model.localPath = path;
    model.sourceLocalPath = path;
    return model;
}

std::optional<int64_t> Depona::targetVersion(const std::string& resId, Mode mode) {
    if (mode == Mode::Lock) {
        auto locked = lockedVersion(resId);
        auto local = localVersions(resId);
        if (locked && std::find(local.begin(), local.end(), *locked) != local.end()) {
            return locked;
        }
    }
    auto item = fetchedResConfigWithId(resId);
    return item ? std::optional<int64_t>(item->version) : std::nullopt;
}

std::optional<DeponaModel> Depona::localRes(const std::string& resId, Mode mode,
                                            bool needValidate) {
    if (!isPlainName(resId)) {
        return std::nullopt;
    }
    auto version = targetVersion(resId, mode);
    if (!version) {
        return std::nullopt;
    }
    DeponaConfigItem item;
    auto configured = fetchedResConfigWithId(resId);
    if (configured && configured->version == *version) {
        item = *configured;
    } else {
        // A locked older version: its checksum is no longer published, only its file exists.
        item.resId = resId;
        item.version = *version;
    }
    return validCopy(item, needValidate);
}

std::optional<DeponaModel> Depona::resWithId(const std::string& resId, bool needValidate) {
    return localRes(resId, Mode::Lock, needValidate);
}

std::optional<DeponaModel> Depona::latestResWithId(const std::string& resId, bool needValidate) {
    return localRes(resId, Mode::Update, needValidate);
}

void Depona::loadWithId(const std::string& resId, Progress progress, Completed completed) {
    load(resId, Mode::Lock, std::move(progress), std::move(completed));
}

void Depona::loadLatestWithId(const std::string& resId, Progress progress, Completed completed) {
    load(resId, Mode::Update, std::move(progress), std::move(completed));
}

void Depona::load(const std::string& resId, Mode mode, Progress progress, Completed completed) {
    const auto finish = [completed](bool ok, const QANError& error,
                                    const std::optional<DeponaModel>& model) {
        if (completed) {
            completed(ok, error, model);
        }
    };
    if (!isPlainName(resId)) {
        return finish(false, deponaError(DeponaErrorBadResId, "invalid resource id"), std::nullopt);
    }
    if (auto local = localRes(resId, mode, true)) {
        if (mode == Mode::Lock) {
            lock(resId, local->version);
        }
        if (progress) {
            progress(1.0);
        }
        return finish(true, {}, local);
    }
    auto item = fetchedResConfigWithId(resId);
    if (!item) {
        return finish(false, deponaError(DeponaErrorNoConfig, "no configuration for " + resId),
                      std::nullopt);
    }
    auto file = param_.depends ? param_.depends->fileImpl() : nullptr;
    auto downloader = param_.depends ? param_.depends->downloadImpl() : nullptr;
    if (!file || !downloader) {
        return finish(
            false, deponaError(DeponaErrorNoImplementation, "no file or download implementation"),
            std::nullopt);
    }
    const std::string target = fileOf(resId, item->version);
    const std::string partial = target + ".part";
    file->createDirectory(std::filesystem::path(target).parent_path().string());
    std::weak_ptr<Depona> weak = weak_from_this();
    downloader->download(
        resId, item->downloadUrl, partial, progress,
        [weak, item = *item, target, partial, mode, file, finish](bool ok, const QANError& error) {
            auto self = weak.lock();
            if (!ok || !self) {
                file->removeItem(partial);
                return finish(false,
                              error ? error : deponaError(DeponaErrorDownload, "download failed"),
                              std::nullopt);
            }
            // Only a file that matches its published checksum takes the resource's place.
            if (!item.md5.empty() && file->md5OfFile(partial) != item.md5) {
                file->removeItem(partial);
                return finish(
                    false,
                    deponaError(DeponaErrorValidation, "checksum mismatch for " + item.resId),
                    std::nullopt);
            }
            if (!file->moveItem(partial, target)) {
                file->removeItem(partial);
                return finish(false, deponaError(DeponaErrorDownload, "cannot store " + target),
                              std::nullopt);
            }
            auto model = self->validCopy(item, false);
            if (mode == Mode::Lock && model) {
                self->lock(item.resId, item.version);
            }
            finish(model.has_value(), {}, model);
        });
}

void Depona::batchLoad(std::vector<std::string> resIds, Mode mode, BatchProgress progress,
                       BatchCompleted completed) {
    struct Batch {
        std::mutex mutex;
        std::map<std::string, DeponaModel> models;
        std::map<std::string, QANError> errors;
        uint64_t done = 0;
    };
    auto batch = std::make_shared<Batch>();
    const uint64_t total = resIds.size();
    if (total == 0) {
        if (completed) {
            completed(false, {}, {});
        }
        return;
    }
    for (const auto& resId : resIds) {
        load(resId, mode, nullptr,
             [batch, total, resId, progress, completed](bool ok, const QANError& error,
                                                        const std::optional<DeponaModel>& model) {
                 uint64_t done = 0;
                 {
                     std::lock_guard lock(batch->mutex);
                     if (ok && model) {
                         batch->models[resId] = *model;
                     } else {
                         batch->errors[resId] = error;
                     }
                     done = ++batch->done;
                 }
                 if (progress) {
                     progress(done, total, static_cast<double>(done) / static_cast<double>(total));
                 }
                 if (done == total && completed) {
                     completed(batch->errors.empty(), batch->models, batch->errors);
                 }
             });
    }
}

void Depona::batchLoadWithIds(const std::vector<std::string>& resIds, BatchProgress progress,
                              BatchCompleted completed) {
    batchLoad(resIds, Mode::Lock, std::move(progress), std::move(completed));
}

void Depona::batchLoadLatestWithIds(const std::vector<std::string>& resIds, BatchProgress progress,
                                    BatchCompleted completed) {
    batchLoad(resIds, Mode::Update, std::move(progress), std::move(completed));
}

std::vector<std::string> Depona::idsOfScene(const std::string& sceneId) {
    std::vector<std::string> ids;
    for (const auto& [id, item] : allDeponaConfigDict()) {
        if (!sceneId.empty() && item.sceneId == sceneId) {
            ids.push_back(id);
        }
    }
    return ids;
}

void Depona::batchLoadWithSceneId(const std::string& sceneId, BatchProgress progress,
                                  BatchCompleted completed) {
    batchLoad(idsOfScene(sceneId), Mode::Lock, std::move(progress), std::move(completed));
}

void Depona::batchLoadLatestWithSceneId(const std::string& sceneId, BatchProgress progress,
                                        BatchCompleted completed) {
    batchLoad(idsOfScene(sceneId), Mode::Update, std::move(progress), std::move(completed));
}

bool Depona::cancelDownloadWithId(const std::string& resId) {
    auto downloader = param_.depends ? param_.depends->downloadImpl() : nullptr;
    return downloader && isPlainName(resId) && downloader->cancelDownload(resId);
}

void Depona::deleteWithModel(const DeponaConfigItem& item) {
    auto file = param_.depends ? param_.depends->fileImpl() : nullptr;
    if (!file || !isPlainName(item.resId)) {
        return;
    }
    file->removeItem(
        std::filesystem::path(fileOf(item.resId, item.version)).parent_path().string());
    if (lockedVersion(item.resId) == item.version && locks_) {
        locks_->removeValueForKey(item.resId);
    }
}

void Depona::deleteWithId(const std::string& resId) {
    auto file = param_.depends ? param_.depends->fileImpl() : nullptr;
    if (!file || !isPlainName(resId)) {
        return;
    }
    file->removeItem(folderOf(resId));
    if (locks_) {
        locks_->removeValueForKey(resId);
    }
}

void Depona::deleteAll() {
    for (const auto& [id, item] : allDeponaConfigDict()) {
        deleteWithId(id);
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(param_.resStoragePath, ec)) {
        deleteWithId(entry.path().filename().string());
    }
    if (locks_) {
        locks_->clearAll();
    }
}

DeponaResStatus Depona::resStatusWithId(const std::string& resId) {
    if (!isPlainName(resId)) {
        return DeponaResStatusNone;
    }
    auto item = fetchedResConfigWithId(resId);
    auto local = localVersions(resId);
    if (!item) {
        return local.empty() ? DeponaResStatusNone : DeponaResStatusNoConfig;
    }
    if (std::find(local.begin(), local.end(), item->version) != local.end()) {
        return validCopy(*item, true) ? DeponaResStatusLatest : DeponaResStatusInvalid;
    }
    return local.empty() ? DeponaResStatusNotDownloaded : DeponaResStatusOutdated;
}

void Depona::updateAllConfigsWithCompleted(std::function<void(const QANError& error)> completed) {
    if (!configSDK_) {
        if (completed) {
            completed(deponaError(DeponaErrorNoImplementation, "no configuration client"));
        }
        return;
    }
    std::weak_ptr<Depona> weak = weak_from_this();
    configSDK_->updateConfigWithCompleteHandler([weak, completed](const QANError& error) {
        if (auto self = weak.lock()) {
            std::vector<std::shared_ptr<DeponaResRefreshListener>> listeners;
            {
                std::lock_guard lock(self->mutex_);
                listeners = self->listeners_;
            }
            for (const auto& listener : listeners) {
                listener->onResConfigsRefreshed(error);
            }
        }
        if (completed) {
            completed(error);
        }
    });
}

void Depona::setCustomPropertyValue(const std::string& value, const std::string& key) {
    if (configSDK_) {
        configSDK_->setProfileValue(value, key);
    }
}

void Depona::addResRefreshListener(std::shared_ptr<DeponaResRefreshListener> listener) {
    if (!listener) {
        return;
    }
    std::lock_guard lock(mutex_);
    listeners_.push_back(std::move(listener));
}

void Depona::removeResRefreshListener(const std::shared_ptr<DeponaResRefreshListener>& listener) {
    std::lock_guard lock(mutex_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}
