#pragma once
// Each program's door to the remote resource service: lookups and loads by resource id, by a
// list of ids and by scene id, each preferring the version in use ("local") or the newest.
//
//   auto& depona = QANMacDepona::sharedInstance();
//   depona.setupWithAppId(appId, appKey, true, sentu, storageFolder, 1, 3600, nullptr, {});
//   depona.loadResourceWithId("emoji_pack", true, nullptr,
//       [](bool ok, const QANError& error, const std::optional<DeponaModel>& model) { ... });
//
// Every call before set-up is refused with a logged error and, where the caller waits for an
// answer, an error or an empty result; nothing reaches the service. Callbacks are optional
// and arrive on the service's threads.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Depona/Depona.h"
#include "Depona/DeponaProtocols.h"

namespace qanmac_depona::testing {
void resetDepona();
}

inline constexpr const char* QANMacDeponaErrorDomain = "QANMacDeponaErrorDomain";

class QANMacDepona {
  public:
    static QANMacDepona& sharedInstance();

    void setupWithAppId(const std::string& appId, const std::string& appKey, bool isRelease,
                        const std::optional<std::string>& sentu, const std::string& resStoragePath,
                        int64_t updateMode, double updateInternalTime,
                        std::shared_ptr<DeponaDownloadProtocol> downloadImpl,
                        const std::optional<std::map<std::string, std::string>>& variantMap);

    // None before set-up (logged).
    std::shared_ptr<Depona> depona();

    std::optional<DeponaModel> resourceWithId(const std::string& resId, bool preferLocal);
    std::optional<DeponaModel> resourceWithId(const std::string& resId, bool preferLocal,
                                              bool needValidate);
    void loadResourceWithId(const std::string& resId, bool preferLocal, Depona::Progress progress,
                            Depona::Completed completed);
    void batchLoadResourcesWithIds(const std::vector<std::string>& resIds, bool preferLocal,
                                   Depona::BatchProgress progress,
                                   Depona::BatchCompleted completed);
    void batchLoadResourcesWithSceneId(const std::string& sceneId, bool preferLocal,
                                       Depona::BatchProgress progress,
                                       Depona::BatchCompleted completed);
    bool cancelDownloadWithId(const std::string& resId);
    void deleteResWithId(const std::string& resId, int64_t version);
    void deleteResWithId(const std::string& resId);
    void deleteAllRes();
    std::optional<std::map<std::string, DeponaConfigItem>> allDeponaConfigDict();
    std::optional<DeponaConfigItem> fetchedResConfigWithId(const std::string& resId);
    int64_t getResStatusWithId(const std::string& resId);
    void updateAllConfigs(std::function<void(const QANError& error)> completed);
    void switchSentu(const std::string& sentu);
    void setCustomPropertyValue(const std::string& value, const std::string& key);
    void addResRefreshListener(std::shared_ptr<DeponaResRefreshListener> listener);
    void removeResRefreshListener(const std::shared_ptr<DeponaResRefreshListener>& listener);

    std::string appId() const { return locked(appId_); }
    std::string appKey() const { return locked(appKey_); }
    std::string env() const { return locked(env_); }
    std::string currentSentu() const { return locked(currentSentu_); }
    bool isInitialized() const { return locked(isInitialized_); }

    QANMacDepona(const QANMacDepona&) = delete;
    QANMacDepona& operator=(const QANMacDepona&) = delete;

  private:
    friend void qanmac_depona::testing::resetDepona();

    QANMacDepona() = default;
    // The hub, or none with the "not initialised" line of `operation` logged.
    std::shared_ptr<Depona> hubFor(const char* operation);

    template <class T>
    T locked(const T& field) const {
        std::lock_guard lock(mutex_);
        return field;
    }

    mutable std::mutex mutex_;
    std::shared_ptr<Depona> depona_;
    std::string appId_;
    std::string appKey_;
    std::string env_;
    std::string currentSentu_;
    bool isInitialized_ = false;
};
