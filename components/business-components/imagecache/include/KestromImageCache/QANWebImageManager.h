#pragma once
// Images from the web for every Qt program: downloaded with the product's HTTP client,
// decoded off the main thread, kept decoded in memory (within a cost and a count limit) and
// as downloaded bytes on disk (files named by the SHA-256 of the address).
//
//   QANWebImageManager::shared().loadImage("https://cdn/x.png", QANWebImageManager::kRetryFailed,
//       [](const QImage& image, const std::optional<QANError>& error,
//          QANWebImageManager::CacheType from, const std::string& url) { ... });   // main queue
//
// Each load completes exactly once. Loads of one address while it is under way share the
// download. An address that failed for a reason other than the transport (an error status,
// bytes that are not an image, an answer over the size limit) is remembered and fails at once
// afterwards, unless the load asks to retry failed addresses; a later success forgets it.
// Errors: domain "QANWebImageErrorDomain" (-1000 not an http(s) address, -1001 failed before,
// -1002 not an image), or the HTTP client's.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>

#include "KestromImageCache/QANImageDiskCache.h"
#include "KestromImageCache/QANImageMemoryCache.h"
#include "qan/error/qan_error.h"

class QANMacHttp;

namespace qan::dispatch {
class Queue;
}

class QANWebImageManager {
  public:
    static constexpr const char* kErrorDomain = "QANWebImageErrorDomain";
    static constexpr int64_t kErrorBadAddress = -1000;
    static constexpr int64_t kErrorFailedBefore = -1001;
    static constexpr int64_t kErrorNotAnImage = -1002;

    // Load options.
    static constexpr uint32_t kRetryFailed = 1u << 0;

    // Where the image came from.
    enum CacheType : int64_t { kNone = 0, kDisk = 1, kMemory = 2 };

    using Completion = std::function<void(const QImage& image, const std::optional<QANError>& error,
                                          CacheType cacheType, const std::string& url)>;

    // What a manager stands on; every empty member takes the running program's.
    struct Environment {
        // Must outlive the manager's loads; none: the shared client, at the first download.
        QANMacHttp* http = nullptr;
        // Default: qan::paths::caches(<bundle id>) / "ImageCache", asked at every use.
        std::filesystem::path diskFolder;
        size_t memoryCostLimit = 100u << 20;
        size_t memoryCountLimit = 500;
        uint64_t diskByteLimit = QANImageDiskCache::kDefaultByteLimit;
        size_t maxImageBytes = 32u << 20;
        double timeoutSeconds = 30;
        qan::dispatch::Queue* completionQueue = nullptr;  // the main queue
    };

    static QANWebImageManager& shared();
    // The environment the shared manager is made with (a program's own cache limits). Takes
    // effect only before the first shared(); false, and nothing changes, afterwards.
    static bool configureShared(Environment environment);
    explicit QANWebImageManager(Environment environment);
    ~QANWebImageManager();
    QANWebImageManager(const QANWebImageManager&) = delete;
    QANWebImageManager& operator=(const QANWebImageManager&) = delete;

    void loadImage(const std::string& url, uint32_t options, Completion completion);

    QANImageMemoryCache& memoryCache();
    QANImageDiskCache& diskCache();
    bool isFailedURL(const std::string& url) const;
    void clearFailedURLs();

    struct Core;

  private:
    std::shared_ptr<Core> core_;
};
