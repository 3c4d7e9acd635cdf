#include "StorvaneCoreUI/QANWebImageLoading.h"

#include <mutex>

#include "KestromImageCache/QANWebImageManager.h"

namespace {

// The product's image download and cache layer.
class WebImageCacheLoader final : public QANWebImageLoading {
  public:
    void loadImage(const QUrl& url, Completion completion) override {
        QANWebImageManager::shared().loadImage(
            url.toString().toStdString(), 0,
            [completion = std::move(completion)](
                const QImage& image, const std::optional<QANError>& error,
                QANWebImageManager::CacheType from, const std::string&) {
                if (completion) completion(image, error, from);
            });
    }
};

std::mutex& loaderMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<QANWebImageLoading>& installed() {
    static std::shared_ptr<QANWebImageLoading> loader;
    return loader;
}

}  // namespace

std::shared_ptr<QANWebImageLoading> QANWebImageLoading::shared() {
    std::lock_guard lock(loaderMutex());
    if (!installed()) {
        static const auto cache = std::make_shared<WebImageCacheLoader>();
        return cache;
    }
    return installed();
}

void QANWebImageLoading::setShared(std::shared_ptr<QANWebImageLoading> loader) {
    std::lock_guard lock(loaderMutex());
    installed() = std::move(loader);
}
