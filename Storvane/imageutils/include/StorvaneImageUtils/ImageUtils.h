#pragma once
// Banner covers of the store's game pages: web images joined side by side, the bottom strip of
// an image, and the small caches they are kept in.
//
//   ImageUtils::horizontalCombineWebImages({url1, url2}, "game_42",
//       [](const QImage& cover, const std::optional<QANError>& error) { ... });  // main queue
//   QImage strip = ImageUtils::cropBottomQuarterOfImage(cover, "game_42");
//
// The memory cache keeps at most 100 images (the one stored first goes); an entry is never
// replaced. The disk cache is the folder "CombinedImages" in the user's Caches folder; its
// file names must be one path component, others are refused. Any thread may call.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "qan/error/qan_error.h"

class ImageUtils {
  public:
    static constexpr const char* kCombineErrorDomain = "ImageCombineError";
    static constexpr size_t kMemoryCacheLimit = 100;
    static constexpr double kBottomStripShare = 0.36;

    using Completion = std::function<void(const QImage& image, const std::optional<QANError>&)>;

    static void horizontalCombineWebImages(const std::vector<std::string>& urls,
                                           const std::string& imageName, Completion completion);
    // Side by side on black, vertically centred; null for no images.
    static QImage horizontalCombineImages(const std::vector<QImage>& images);
    // The bottom 36 % of the image (cached as "<name>_cropped.png").
    static QImage cropBottomQuarterOfImage(const QImage& image, const std::string& imageName);

    static std::optional<QImage> loadImageFromCache(const std::string& fileName);
    static void saveImageToCache(const QImage& image, const std::string& fileName);
    static std::optional<QImage> loadImageFromDiskCache(const std::string& fileName);
    // True when a write was queued (it runs on a background queue).
    static bool saveImageToDiskCache(const QImage& image, const std::string& fileName);
    static std::optional<std::string> cacheDirectoryPath();

    // Empties the memory cache (tests).
    static void clearMemoryCache();
};
