#pragma once
// How store views get an image from the web: the image download and cache layer
// (QANWebImageManager of libKestrom), or another layer a program installs instead. The store's
// image-view loading goes through it.
//
//   QANWebImageLoading::shared()->loadImage(QUrl("https://cdn/x.png"),
//       [](const QImage& image, const std::optional<QANError>& error, int64_t cacheType) { ... });
//   QANWebImageLoading::setShared(std::make_shared<MyImageLayer>());   // tests, other programs
//
// Without an installed layer loads go through the shared QANWebImageManager.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QUrl>

#include "qan/error/qan_error.h"

class QANWebImageLoading {
  public:
    // Where the image came from: 0 the network, 1 the disk cache, 2 the memory cache.
    using CacheType = int64_t;
    // Runs once, on the main queue.
    using Completion = std::function<void(const QImage& image, const std::optional<QANError>& error,
                                          CacheType cacheType)>;

    virtual ~QANWebImageLoading() = default;
    virtual void loadImage(const QUrl& url, Completion completion) = 0;

    // The installed layer, or the shared image download and cache layer.
    static std::shared_ptr<QANWebImageLoading> shared();
    // An empty pointer removes the installed layer.
    static void setShared(std::shared_ptr<QANWebImageLoading> loader);
};
