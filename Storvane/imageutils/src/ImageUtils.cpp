#include "StorvaneImageUtils/ImageUtils.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include <QBuffer>
#include <QPainter>

#include "KestromImageCache/QANWebImageManager.h"
#include "StoreLog.h"
#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/fileio/file_io.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "ImageUtils";

// The images kept in memory, in the order stored.
struct MemoryCache {
    std::mutex mutex;
    std::map<std::string, QImage> images;
    std::deque<std::string> order;
};

MemoryCache& memory() {
    static MemoryCache* cache = new MemoryCache();  // lives with the process
    return *cache;
}

qan::dispatch::SerialQueue& diskQueue() {
    static auto* queue = new qan::dispatch::SerialQueue("com.qan.imageutils.disk");
    return *queue;
}

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// The cached image of a name: memory, then disk (which then goes into memory too).
std::optional<QImage> cached(const std::string& name) {
    std::optional<QImage> image = ImageUtils::loadImageFromCache(name);
    if (!image) {
        STORE_LOG_INFO(kTag, " 读取磁盘缓存图片: %@", name.c_str());
        image = ImageUtils::loadImageFromDiskCache(name);
    }
    if (image) {
        STORE_LOG_INFO(kTag, " 使用缓存图片: %@", name.c_str());
        ImageUtils::saveImageToCache(*image, name);
    }
    return image;
}

}  // namespace

void ImageUtils::horizontalCombineWebImages(const std::vector<std::string>& urls,
                                            const std::string& imageName, Completion completion) {
    const std::string cacheName = imageName + "_combined.png";
    auto finish = [completion](const QImage& image, const std::optional<QANError>& error) {
        qan::dispatch::mainQueue().async([completion, image, error] {
            if (completion) completion(image, error);
        });
    };
    if (auto image = cached(cacheName)) return finish(*image, std::nullopt);
    if (urls.empty()) {
        return finish({}, QANError{kCombineErrorDomain, -1, "image URL数组为空"});
    }
    struct Gathering {
        std::mutex mutex;
        std::vector<QImage> images;
        std::vector<QANError> errors;
        size_t remaining;
    };
    auto gathering = std::make_shared<Gathering>();
    gathering->remaining = urls.size();
    for (const std::string& url : urls) {
        STORE_LOG_INFO(kTag, "开始下载图片: %@", url.c_str());
        QANWebImageManager::shared().loadImage(
            url, QANWebImageManager::kRetryFailed,
            [gathering, cacheName, finish](
                const QImage& image, const std::optional<QANError>& error,
                QANWebImageManager::CacheType from, const std::string& url) {
                std::unique_lock lock(gathering->mutex);
                if (error) {
                    STORE_LOG_ERROR(kTag, "图片下载失败: %@, 错误: %@", url.c_str(),
                                    describe(*error).c_str());
                    gathering->errors.push_back(*error);
                } else if (!image.isNull()) {
                    STORE_LOG_INFO(kTag, "图片下载成功: %@, 缓存类型: %ld", url.c_str(),
                                   static_cast<long>(from));
                    gathering->images.push_back(image.copy());
                }
                if (--gathering->remaining > 0) return;
                if (!gathering->errors.empty()) {
                    STORE_LOG_ERROR(kTag, " 部分图片下载失败，错误数量: %ld",
                                    static_cast<long>(gathering->errors.size()));
                    finish({}, gathering->errors.front());
                    return;
                }
                if (gathering->images.empty()) {
                    finish({}, QANError{kCombineErrorDomain, -2, "没有图片下载成功"});
                    return;
                }
                STORE_LOG_INFO(kTag, " 开始拼接 %ld 张图片",
                               static_cast<long>(gathering->images.size()));
                const QImage combined = horizontalCombineImages(gathering->images);
                lock.unlock();
                saveImageToCache(combined, cacheName);
                finish(combined, std::nullopt);
            });
    }
}

QImage ImageUtils::horizontalCombineImages(const std::vector<QImage>& images) {
    if (images.empty()) return {};
    int width = 0, height = 0;
    for (const QImage& image : images) {
        width += image.width();
        height = std::max(height, image.height());
    }
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return {};
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    int x = 0;
    for (const QImage& image : images) {
        painter.drawImage(QPoint(x, (height - image.height()) / 2), image);
        x += image.width();
    }
    painter.end();
    return canvas;
}

QImage ImageUtils::cropBottomQuarterOfImage(const QImage& image, const std::string& imageName) {
    const std::string cacheName = imageName + "_cropped.png";
    if (auto hit = cached(cacheName)) return *hit;
    if (image.isNull()) return {};
    const int height = image.height();
    const int top = static_cast<int>(std::lround(height - kBottomStripShare * height));
    QImage strip = image.copy(0, top, image.width(), height - top);
    strip.setDevicePixelRatio(image.devicePixelRatio());
    saveImageToCache(strip, cacheName);
    return strip;
}

std::optional<QImage> ImageUtils::loadImageFromCache(const std::string& fileName) {
    std::lock_guard lock(memory().mutex);
    auto found = memory().images.find(fileName);
    if (found == memory().images.end()) return std::nullopt;
    return found->second;
}

void ImageUtils::saveImageToCache(const QImage& image, const std::string& fileName) {
    if (image.isNull()) return;
    std::lock_guard lock(memory().mutex);
    if (memory().images.count(fileName)) return;  // an entry is never replaced
    if (memory().images.size() >= kMemoryCacheLimit) {
        STORE_LOG_INFO(kTag, "缓存已满，移除最旧的图片");
        memory().images.erase(memory().order.front());
        memory().order.pop_front();
    }
    memory().images.emplace(fileName, image);
    memory().order.push_back(fileName);
}

void ImageUtils::clearMemoryCache() {
    std::lock_guard lock(memory().mutex);
    memory().images.clear();
    memory().order.clear();
}

std::optional<std::string> ImageUtils::cacheDirectoryPath() {
    const fs::path folder = qan::paths::caches("CombinedImages");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        STORE_LOG_ERROR(kTag, "创建缓存目录失败: %@", ec.message().c_str());
        return std::nullopt;
    }
    return folder.string();
}

std::optional<QImage> ImageUtils::loadImageFromDiskCache(const std::string& fileName) {
    if (!isPlainName(fileName)) {
        STORE_LOG_ERROR(kTag, "缓存文件名不合法: %@", fileName.c_str());
        return std::nullopt;
    }
    const std::optional<std::string> folder = cacheDirectoryPath();
    if (!folder) return std::nullopt;
    QImage image(QString::fromStdString((fs::path(*folder) / fileName).string()));
    if (image.isNull()) {
        STORE_LOG_INFO(kTag, "缓存图片不存在或加载失败: %@", fileName.c_str());
        return std::nullopt;
    }
    STORE_LOG_INFO(kTag, "从缓存加载图片成功: %@", fileName.c_str());
    return image;
}

bool ImageUtils::saveImageToDiskCache(const QImage& image, const std::string& fileName) {
    if (!isPlainName(fileName)) {
        STORE_LOG_ERROR(kTag, "缓存文件名不合法: %@", fileName.c_str());
        return false;
    }
    const std::optional<std::string> folder = cacheDirectoryPath();
    if (image.isNull() || !folder) return false;
    const fs::path path = fs::path(*folder) / fileName;
    diskQueue().async([image, path] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        std::string error;
        const bool saved = image.save(&buffer, "PNG", 90) &&
                           qan::fileio::writeFileAtomically(
                               path, std::string_view(bytes.constData(), bytes.size()), error);
        STORE_LOG_INFO(kTag, "图片保存%@: %@", saved ? "成功" : "失败", path.string().c_str());
    });
    return true;
}
