#include "StorvaneCoreUI/QANWebImageLoading.h"

#include <mutex>

#include "StoreLog.h"
#include "qan/dispatch/main_loop.h"

namespace {

// Fails every load: the program installed no image download and cache layer.
class NoImageLoader final : public QANWebImageLoading {
  public:
    void loadImage(const QUrl& url, Completion completion) override {
        STORE_LOG_ERROR("QANSmartImageLoader", "图片下载缓存组件未安装，无法加载: %@",
                        url.toString().toUtf8().constData());
        qan::dispatch::mainQueue().async([completion = std::move(completion)] {
            if (completion) {
                completion(QImage(), QANError{"QANSmartImageLoader", -1005, "no image loader"}, 0);
            }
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
    if (!installed()) return std::make_shared<NoImageLoader>();
    return installed();
}

void QANWebImageLoading::setShared(std::shared_ptr<QANWebImageLoading> loader) {
    std::lock_guard lock(loaderMutex());
    installed() = std::move(loader);
}
