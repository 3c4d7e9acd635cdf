#pragma once
// One app's resource hub: resources published under a resource id, looked up, downloaded,
// validated and deleted.
//
//   auto hub = DeponaCenter::sharedInstance().deponaWithAppId(appId, appKey, DeponaOnlineEnv);
//   hub->loadWithId("emoji_pack", nullptr, [](bool ok, const QANError& error,
//                                            const std::optional<DeponaModel>& model) { ... });
//
// Resource configurations are values of the hub's configuration client, one per resource id
// (a JSON DeponaConfigItem). Files lie in <resStoragePath>/<resId>/<version>/<resId>. Mode
// "lock" keeps the version locked in use for an id; mode "update" takes the newest configured
// one. Resource and scene ids must be plain names (no '/', not "." or ".."): others are refused.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Depona/DeponaModel.h"
#include "Depona/DeponaParam.h"
#include "Ferrant/FerrantSDK.h"
#include "qan/error/qan_error.h"

inline constexpr const char* DeponaErrorDomain = "DeponaErrorDomain";
inline constexpr int64_t DeponaErrorNoConfig = 1;
inline constexpr int64_t DeponaErrorBadResId = 2;
inline constexpr int64_t DeponaErrorDownload = 3;
inline constexpr int64_t DeponaErrorValidation = 4;
inline constexpr int64_t DeponaErrorNoImplementation = 5;

class Depona : public std::enable_shared_from_this<Depona> {
  public:
    using Progress = std::function<void(double fraction)>;
    using Completed = std::function<void(bool success, const QANError& error,
                                         const std::optional<DeponaModel>& model)>;
    using BatchProgress = std::function<void(uint64_t done, uint64_t total, double fraction)>;
    using BatchCompleted =
        std::function<void(bool allSuccess, const std::map<std::string, DeponaModel>& models,
                           const std::map<std::string, QANError>& errors)>;

    Depona(std::string appId, std::string appKey, std::string env, const DeponaParam& param);

    std::optional<DeponaModel> resWithId(const std::string& resId, bool needValidate);
    std::optional<DeponaModel> latestResWithId(const std::string& resId, bool needValidate);

    void loadWithId(const std::string& resId, Progress progress, Completed completed);
    void loadLatestWithId(const std::string& resId, Progress progress, Completed completed);
    void batchLoadWithIds(const std::vector<std::string>& resIds, BatchProgress progress,
                          BatchCompleted completed);
    void batchLoadLatestWithIds(const std::vector<std::string>& resIds, BatchProgress progress,
                                BatchCompleted completed);
    void batchLoadWithSceneId(const std::string& sceneId, BatchProgress progress,
                              BatchCompleted completed);
    void batchLoadLatestWithSceneId(const std::string& sceneId, BatchProgress progress,
                                    BatchCompleted completed);

    bool cancelDownloadWithId(const std::string& resId);
    void deleteWithModel(const DeponaConfigItem& item);
    void deleteWithId(const std::string& resId);
    void deleteAll();

    std::map<std::string, DeponaConfigItem> allDeponaConfigDict();
    std::optional<DeponaConfigItem> fetchedResConfigWithId(const std::string& resId);
    DeponaResStatus resStatusWithId(const std::string& resId);
    void updateAllConfigsWithCompleted(std::function<void(const QANError& error)> completed);
    std::shared_ptr<FerrantSDK> getConfigSDK() const { return configSDK_; }
    void setCustomPropertyValue(const std::string& value, const std::string& key);
    void addResRefreshListener(std::shared_ptr<DeponaResRefreshListener> listener);
    void removeResRefreshListener(const std::shared_ptr<DeponaResRefreshListener>& listener);

    const std::string& appId() const { return appId_; }
    const std::string& env() const { return env_; }

  private:
    enum class Mode { Lock, Update };
    std::optional<DeponaModel> localRes(const std::string& resId, Mode mode, bool needValidate);
    std::optional<int64_t> targetVersion(const std::string& resId, Mode mode);
    std::optional<DeponaModel> validCopy(const DeponaConfigItem& item, bool needValidate);
    void load(const std::string& resId, Mode mode, Progress progress, Completed completed);
    void batchLoad(std::vector<std::string> resIds, Mode mode, BatchProgress progress,
                   BatchCompleted completed);
    std::vector<std::string> idsOfScene(const std::string& sceneId);
    std::vector<int64_t> localVersions(const std::string& resId);
    std::string folderOf(const std::string& resId) const;
    std::string fileOf(const std::string& resId, int64_t version) const;
    std::optional<int64_t> lockedVersion(const std::string& resId);
    void lock(const std::string& resId, int64_t version);

    const std::string appId_;
    const std::string appKey_;
    const std::string env_;
    const DeponaParam param_;
    std::shared_ptr<FerrantSDK> configSDK_;
    std::shared_ptr<TalonKVStorage> locks_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<DeponaResRefreshListener>> listeners_;
};
