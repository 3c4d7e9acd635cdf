#include "KestromImageCache/QANWebImageManager.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include <QByteArray>
#include <QImage>

#include "QANMacHttp/QANMacHttp.h"
#include "QANMacLog/QANMacLogC.h"
#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/operation_queue.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/paths/paths.h"

#define IMAGE_LOG(level, ...) \
    QANMacLogC_Logf(level, "QANWebImageManager", __FILE__, __func__, __LINE__, __VA_ARGS__)

namespace {

constexpr int kDecodeThreads = 4;
// libcurl's write error: the client ended a body over its limit.
constexpr int64_t kAnswerTooLarge = 23;

// Decoding and file work for every manager; lives with the process, so a task may end the last
// manager without ending the queue it runs on.
qan::dispatch::OperationQueue& workQueue() {
    static auto* queue = [] {
        auto* made = new qan::dispatch::OperationQueue();
        made->setMaxConcurrentOperationCount(kDecodeThreads);
        return made;
    }();
    return *queue;
}

bool isHttpUrl(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

QImage decoded(const std::string& bytes) {
    return QImage::fromData(QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size())));
}

std::filesystem::path defaultDiskFolder() {
    const std::string id = qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
    return qan::paths::caches(id.empty() ? "QANAppNoBundleId" : id) / "ImageCache";
}

}  // namespace

struct QANWebImageManager::Core : std::enable_shared_from_this<Core> {
    explicit Core(Environment env)
        : env(std::move(env)),
          memory(this->env.memoryCostLimit, this->env.memoryCountLimit),
          disk(this->env.diskFolder.empty()
                   ? QANImageDiskCache(defaultDiskFolder, this->env.diskByteLimit)
                   : QANImageDiskCache(this->env.diskFolder, this->env.diskByteLimit)) {}

    void complete(const std::string& url, const QImage& image, const std::optional<QANError>& error,
                  CacheType from) {
        std::vector<Completion> waiting;
        {
            std::lock_guard lock(mutex);
            auto found = inflight.find(url);
            if (found == inflight.end()) return;
            waiting.swap(found->second);
            inflight.erase(found);
            if (!error) {
                failed.erase(url);
            } else if (error->domain != QANMacHttpErrorDomainTransport ||
                       error->code == kAnswerTooLarge) {
                // The transport may work next time; an error status or bad bytes will not.
                failed.insert(url);
            }
        }
        if (error)
            IMAGE_LOG(3, "图片加载失败: %@, 错误: %@", url.c_str(), describe(*error).c_str());
        env.completionQueue->async([waiting = std::move(waiting), image, error, from, url] {
            for (const auto& completion : waiting) completion(image, error, from, url);
        });
    }

    void loadFromDisk(const std::string& url) {
        if (auto bytes = disk.dataForKey(url)) {
            QImage image = decoded(*bytes);
            if (!image.isNull()) {
                memory.setImage(image, url);
                complete(url, image, std::nullopt, kDisk);
                return;
            }
            disk.removeData(url);  // not an image any more: fetch it again
        }
        download(url);
    }

    void download(const std::string& url) {
        auto request = std::make_shared<QANMacHttpRequest>();
        request->url = url;
        request->method = QANMacHttpMethodGet;
        request->responseType = QANMacHttpResponseTypeData;
        request->maxResponseBytes = env.maxImageBytes;
        request->timeout = env.timeoutSeconds;
        auto self = shared_from_this();
        // The shared client is asked for at the first download, not when the manager is made.
        QANMacHttp& http = env.http ? *env.http : QANMacHttp::sharedInstance();
        http.sendHttpRequest(
            request,
            [self, url](const std::shared_ptr<QANMacHttpResponse>& response) {
                workQueue().async(
                    [self, url, bytes = response->responseData] { self->received(url, bytes); });
            },
            [self, url](const QANError& error) { self->complete(url, {}, error, kNone); });
    }

    void received(const std::string& url, const std::string& bytes) {
        QImage image = decoded(bytes);
        if (image.isNull()) {
            complete(url, {},
                     QANError{kErrorDomain, kErrorNotAnImage, "the answer is not an image"}, kNone);
            return;
        }
        if (!disk.storeData(bytes, url)) IMAGE_LOG(3, "图片写入磁盘缓存失败: %@", url.c_str());
        memory.setImage(image, url);
        complete(url, image, std::nullopt, kNone);
    }

    Environment env;
    QANImageMemoryCache memory;
    QANImageDiskCache disk;
    std::mutex mutex;
    std::set<std::string> failed;
    std::map<std::string, std::vector<Completion>> inflight;
};

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

// The shared manager's environment until it is made, then none.
std::optional<QANWebImageManager::Environment>& sharedEnvironment() {
    static std::optional<QANWebImageManager::Environment> environment{
        QANWebImageManager::Environment{}};
    return environment;
}

}  // namespace

QANWebImageManager& QANWebImageManager::shared() {
    // Lives with the process: loads may complete until the very end.
    static auto* manager = [] {
        std::lock_guard lock(sharedMutex());
        auto* made = new QANWebImageManager(std::move(*sharedEnvironment()));
        sharedEnvironment().reset();
        return made;
    }();
    return *manager;
}

bool QANWebImageManager::configureShared(Environment environment) {
    std::lock_guard lock(sharedMutex());
    if (!sharedEnvironment()) return false;
    sharedEnvironment() = std::move(environment);
    return true;
}

QANWebImageManager::QANWebImageManager(Environment environment) {
    if (!environment.completionQueue) environment.completionQueue = &qan::dispatch::mainQueue();
    core_ = std::make_shared<Core>(std::move(environment));
}

QANWebImageManager::~QANWebImageManager() = default;

void QANWebImageManager::loadImage(const std::string& url, uint32_t options,
                                   Completion completion) {
    if (!completion)
        completion = [](const QImage&, const std::optional<QANError>&, CacheType,
                        const std::string&) {};
    auto answerNow = [&](const QImage& image, const std::optional<QANError>& error,
                         CacheType from) {
        core_->env.completionQueue->async(
            [completion, image, error, from, url] { completion(image, error, from, url); });
    };
    if (!isHttpUrl(url)) {
        answerNow({}, QANError{kErrorDomain, kErrorBadAddress, "not an http(s) address: " + url},
                  kNone);
        return;
    }
    if (!(options & kRetryFailed) && isFailedURL(url)) {
        answerNow({}, QANError{kErrorDomain, kErrorFailedBefore, "the address failed before"},
                  kNone);
        return;
    }
    if (auto image = core_->memory.image(url)) {
        answerNow(*image, std::nullopt, kMemory);
        return;
    }
    {
        std::lock_guard lock(core_->mutex);
        auto& waiting = core_->inflight[url];
        waiting.push_back(std::move(completion));
        if (waiting.size() > 1) return;  // joins the load under way
    }
    workQueue().async([core = core_, url] { core->loadFromDisk(url); });
}

QANImageMemoryCache& QANWebImageManager::memoryCache() { return core_->memory; }

QANImageDiskCache& QANWebImageManager::diskCache() { return core_->disk; }

bool QANWebImageManager::isFailedURL(const std::string& url) const {
    std::lock_guard lock(core_->mutex);
    return core_->failed.count(url) > 0;
}

void QANWebImageManager::clearFailedURLs() {
    std::lock_guard lock(core_->mutex);
    core_->failed.clear();
}
