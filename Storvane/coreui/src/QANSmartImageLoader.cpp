#include "StorvaneCoreUI/QANSmartImageLoader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include <QPixmap>
#include <QPointer>
#include <QUrl>

#include "StoreLog.h"
#include "StorvaneCore/QANMainBundle.h"
#include "StorvaneCoreUI/QANWebImageLoading.h"
#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/paths/paths.h"
#include "qan/ui/images.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "QANSmartImageLoader";
constexpr std::array<const char*, 9> kImageExtensions = {"png",  "jpg",  "jpeg", "gif", "bmp",
                                                         "tiff", "webp", "ico",  "icns"};

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool isFile(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

QANError loaderError(int64_t code, const std::string& message) {
    return QANError{QANSmartImageLoader::kErrorDomain, code, message};
}

// Local images are decoded here, off the main thread.
qan::dispatch::SerialQueue& decodeQueue() {
    static qan::dispatch::SerialQueue queue("com.qan.smartimage.local");
    return queue;
}

void show(QLabel* view, const QImage& image) {
    if (view) view->setPixmap(QPixmap::fromImage(image));
}

}  // namespace

QImage QANSmartImageLoader::defaultPlaceholder() {
    const fs::path asset = QANMainBundle::main().resourcesPath() / "Assets" / "Main" /
                           "DownloadBox" / "apk_icon_placeholder.png";
    QImage image(QString::fromStdString(asset.string()));
    if (!image.isNull()) return image;
    return qan::ui::solidImage(QSize(64, 64), QColor(0xE5, 0xE5, 0xE5)).toImage();
}

void QANSmartImageLoader::qan_setPlaceholderImage(QLabel* view, const Placeholder& placeholder) {
    show(view, placeholder ? *placeholder : defaultPlaceholder());
}

QANImageSourceType QANSmartImageLoader::qan_detectImageSourceType(
    const std::optional<std::string>& source) {
    if (!source || source->empty()) return QANImageSourceType::Unknown;
    const std::string& s = *source;
    if (startsWith(s, "http://") || startsWith(s, "https://") || startsWith(s, "ftp://")) {
        STORE_LOG_DEBUG(kTag, "检测到网络URL: %@", s.c_str());
        return QANImageSourceType::Network;
    }
    if (startsWith(s, "/") || startsWith(s, "~") || startsWith(s, "file://")) {
        STORE_LOG_DEBUG(kTag, "检测到本地文件路径: %@", s.c_str());
        return QANImageSourceType::LocalFile;
    }
    const std::string extension = lowered(fs::path(s).extension().string());
    const bool imageExtension =
        !extension.empty() && std::find(kImageExtensions.begin(), kImageExtensions.end(),
                                        extension.substr(1)) != kImageExtensions.end();
    if (imageExtension && isFile(s)) {
        STORE_LOG_DEBUG(kTag, "检测到本地文件: %@", s.c_str());
        return QANImageSourceType::LocalFile;
    }
    if (s.find('/') != std::string::npos && !startsWith(s, "http") && isFile(s)) {
        STORE_LOG_DEBUG(kTag, "检测到相对路径本地文件: %@", s.c_str());
        return QANImageSourceType::LocalFile;
    }
    STORE_LOG_WARN(kTag, "无法确定图片源类型: %@", s.c_str());
    return QANImageSourceType::Unknown;
}

void QANSmartImageLoader::qan_setImageWithSource(QLabel* view,
                                                 const std::optional<std::string>& source,
                                                 const Placeholder& placeholder,
                                                 Completion completed) {
    if (!source || source->empty()) {
        STORE_LOG_WARN(kTag, "图片源为空，使用占位图");
        qan_setPlaceholderImage(view, placeholder);
        if (completed) {
            completed(placeholder.value_or(QImage()), loaderError(-1001, "图片源为空"), false);
        }
        return;
    }
    switch (qan_detectImageSourceType(source)) {
        case QANImageSourceType::LocalFile:
            qan_loadLocalImage(view, *source, placeholder, std::move(completed));
            return;
        case QANImageSourceType::Unknown:
            STORE_LOG_WARN(kTag, "无法识别图片源类型: %@，尝试作为网络URL处理", source->c_str());
            [[fallthrough]];
        case QANImageSourceType::Network:
            qan_loadNetworkImage(view, *source, placeholder, std::move(completed));
            return;
    }
}

void QANSmartImageLoader::qan_setImageWithSource(QLabel* view,
                                                 const std::optional<std::string>& source,
                                                 const Placeholder& placeholder) {
    qan_setImageWithSource(view, source, placeholder, nullptr);
}

void QANSmartImageLoader::qan_setImageWithSource(QLabel* view,
                                                 const std::optional<std::string>& source) {
    qan_setImageWithSource(view, source, defaultPlaceholder(), nullptr);
}

void QANSmartImageLoader::qan_loadLocalImage(QLabel* view, const std::string& source,
                                             const Placeholder& placeholder,
                                             Completion completion) {
    std::string path = source;
    if (startsWith(path, "file://")) {
        path = QUrl(QString::fromStdString(source)).toLocalFile().toStdString();
    } else if (startsWith(path, "~")) {
        path = qan::paths::home().string() + path.substr(1);
    }
    STORE_LOG_INFO(kTag, "开始加载本地图片: %@", path.c_str());
    QPointer<QLabel> target(view);
    decodeQueue().async([path, target, placeholder, completion = std::move(completion)] {
        QImage image;
        std::optional<QANError> error;
        if (!isFile(path)) {
            error = loaderError(-1002, "本地文件不存在: " + path);
        } else if (!image.load(QString::fromStdString(path))) {
            error = loaderError(-1003, "无法加载本地图片: " + path);
        }
        if (error) {
            STORE_LOG_ERROR(kTag, "%@", error->message.c_str());
        } else {
            STORE_LOG_INFO(kTag, "本地图片加载成功: %@", path.c_str());
        }
        qan::dispatch::mainQueue().async([target, image, error, placeholder, completion] {
            if (target) {
                if (!error) {
                    show(target, image);
                } else {
                    qan_setPlaceholderImage(target, placeholder);
                }
            }
            if (completion) completion(error ? placeholder.value_or(QImage()) : image, error, true);
        });
    });
}

void QANSmartImageLoader::qan_loadNetworkImage(QLabel* view, const std::string& source,
                                               const Placeholder& placeholder,
                                               Completion completion) {
    STORE_LOG_INFO(kTag, "开始加载网络图片: %@", source.c_str());
    const QUrl url(QString::fromStdString(source), QUrl::StrictMode);
    if (!url.isValid()) {
        STORE_LOG_ERROR(kTag, "无效的网络URL: %@", source.c_str());
        qan_setPlaceholderImage(view, placeholder);
        if (completion) {
            completion(placeholder.value_or(QImage()),
                       loaderError(-1004, "无效的网络URL: " + source), false);
        }
        return;
    }
    qan_setPlaceholderImage(view, placeholder);
    QPointer<QLabel> target(view);
    QANWebImageLoading::shared()->loadImage(
        url, [target, source, completion = std::move(completion)](
                 const QImage& image, const std::optional<QANError>& error,
                 QANWebImageLoading::CacheType cacheType) {
            if (error) {
                STORE_LOG_ERROR(kTag, "网络图片加载失败: %@, 错误: %@", source.c_str(),
                                describe(*error).c_str());
            } else {
                STORE_LOG_INFO(kTag, "网络图片加载成功: %@, 缓存类型: %ld", source.c_str(),
                               static_cast<long>(cacheType));
                if (target) show(target, image);
            }
            if (completion) completion(image, error, false);
        });
}
