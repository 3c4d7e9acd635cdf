#include "StorvaneCorvex/DeponaDownloader.h"

#include <cctype>

#include "KestromDownload/QANAria2DownloadManager.h"
#include "KestromDownload/QANAria2Task.h"
#include "StoreLog.h"
#include "StorvaneCore/QANNetworkReachability.h"
#include "qan/uuid/uuid.h"

namespace {

constexpr const char* kTag = "DeponaDownloader";
constexpr int64_t kSilentTask = 1;
constexpr int64_t kNetworkReachable = 10;

// What the platform's URL type accepts: a scheme followed by ':' and no blanks or controls.
bool isValidUrl(const std::string& url) {
    const auto colon = url.find(':');
    if (url.empty() || colon == std::string::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return false;
    }
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

}  // namespace

// A download the resource service started, until it completes.
struct DeponaDownloader::ServiceSlot {
    std::shared_ptr<DeponaDownloadTask> task;
    bool ended = false;
};

std::shared_ptr<DeponaDownloader> DeponaDownloader::sharedInstance() {
    static const std::shared_ptr<DeponaDownloader> shared = create();
    return shared;
}

std::shared_ptr<DeponaDownloader> DeponaDownloader::create() { return create(Environment{}); }

std::shared_ptr<DeponaDownloader> DeponaDownloader::create(Environment environment) {
    return std::shared_ptr<DeponaDownloader>(new DeponaDownloader(std::move(environment)));
}

DeponaDownloader::DeponaDownloader(Environment environment) : env_(std::move(environment)) {
    if (!env_.manager) env_.manager = &QANAria2DownloadManager::sharedManager();
    if (!env_.networkReachable) env_.networkReachable = QANNetworkReachability::isNetworkReachable;
}

int64_t DeponaDownloader::convertTaskPriority(int64_t priority) {
    switch (priority) {
        case 0:
            return 2;
        case 1:
        case 2:
            return 3;
        default:
            return 1;
    }
}

QANError DeponaDownloader::buildErrorWithCode(int64_t code,
                                              const std::optional<std::string>& message) {
    return {DeponaDownloadErrorDomain, code, message.value_or("")};
}

int64_t DeponaDownloader::networkStatus() {
    return env_.networkReachable() ? kNetworkReachable : 0;
}

std::shared_ptr<DeponaDownloadTask> DeponaDownloader::downloadWithUrl(const std::string& url,
                                                                      const std::string& filePath,
                                                                      int64_t priority,
                                                                      Progress progress,
                                                                      Completed completed) {
    auto fail = [&completed](int64_t code, const char* message) {
        if (completed) completed(DeponaDownloadStatusCode, buildErrorWithCode(code, message));
        return nullptr;
    };
    if (!isValidUrl(url)) return fail(DeponaDownloadErrorInvalidUrl, "invalid url");
    // A name of its own: two downloads of one address would otherwise share the engine's file.
    std::shared_ptr<QANAria2Task> engineTask = env_.manager->createDownloadTaskWithURL(
        url, std::nullopt, "depona_" + qan::uuid::randomUpperCase(), std::nullopt, kSilentTask,
        convertTaskPriority(priority));
    if (!engineTask) return fail(DeponaDownloadErrorCreateFailed, "create task failed.");

    auto task =
        std::make_shared<DeponaDownloadTask>(engineTask, filePath, *env_.manager, env_.moveFile);
    addDownloadTask(engineTask, url);
    std::weak_ptr<DeponaDownloader> weak = weak_from_this();
    task->startTaskWithProcessBlock(
        std::move(progress), [weak, completed = std::move(completed)](
                                 const std::shared_ptr<QANAria2Task>& engine, int64_t statusCode,
                                 const std::optional<QANError>& error) {
            if (completed) completed(statusCode, error);
            if (auto self = weak.lock()) self->removeDownloadTask(engine->url());
        });
    return task;
}

void DeponaDownloader::addDownloadTask(const std::shared_ptr<QANAria2Task>& task,
                                       const std::string& key) {
    if (!task) return;
    std::lock_guard lock(mutex_);
    downloadTasks_[key] = task;
}

void DeponaDownloader::removeDownloadTask(const std::string& key) {
    std::lock_guard lock(mutex_);
    downloadTasks_.erase(key);
}

std::shared_ptr<QANAria2Task> DeponaDownloader::downloadTaskForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto found = downloadTasks_.find(key);
    return found == downloadTasks_.end() ? nullptr : found->second;
}

void DeponaDownloader::download(const std::string& taskId, const std::string& url,
                                const std::string& destPath,
                                DeponaDownloadProtocol::Progress progress,
                                DeponaDownloadProtocol::Completion completion) {
    auto slot = std::make_shared<ServiceSlot>();
    {
        std::lock_guard lock(mutex_);
        serviceTasks_[taskId] = slot;
    }
    std::weak_ptr<DeponaDownloader> weak = weak_from_this();
    auto task = downloadWithUrl(
        url, destPath, 0,
        [progress = std::move(progress)](int64_t done, int64_t total) {
            if (progress && total > 0) progress(static_cast<double>(done) / total);
        },
        [weak, taskId, slot, completion = std::move(completion)](
            int64_t, const std::optional<QANError>& error) {
            if (auto self = weak.lock()) {
                std::lock_guard lock(self->mutex_);
                slot->ended = true;
                slot->task.reset();
                auto found = self->serviceTasks_.find(taskId);
                if (found != self->serviceTasks_.end() && found->second == slot) {
                    self->serviceTasks_.erase(found);
                }
            }
            if (completion) completion(!error, error.value_or(QANError{}));
        });
    std::lock_guard lock(mutex_);
    if (!slot->ended) slot->task = std::move(task);
}

bool DeponaDownloader::cancelDownload(const std::string& taskId) {
    std::shared_ptr<DeponaDownloadTask> task;
    {
        std::lock_guard lock(mutex_);
        auto found = serviceTasks_.find(taskId);
        if (found != serviceTasks_.end()) task = found->second->task;
    }
    if (!task) return false;
    STORE_LOG_INFO(kTag, "cancelDownload resId:%@", taskId.c_str());
    return task->cancel();
}
