#pragma once
// Image views that load their image from a web address or a local path, with a placeholder
// shown meanwhile and on failure.
//
//   QANSmartImageLoader::qan_setImageWithSource(iconView, app.iconUrl);   // default placeholder
//   QANSmartImageLoader::qan_setImageWithSource(iconView, "~/Pictures/a.png", placeholder,
//       [](const QImage& image, const std::optional<QANError>& error, bool isLocal) { ... });
//
// A local file is read on a background queue; a web address goes through the image download
// and cache layer (QANWebImageLoading). The view is updated and the completion called on the
// main queue; a view destroyed meanwhile is left alone. Errors have the domain
// "QANSmartImageLoader": -1001 empty source, -1002 missing file, -1003 not an image, -1004
// not a URL. Call on the main thread.

#include <functional>
#include <optional>
#include <string>

#include <QImage>
#include <QLabel>

#include "qan/error/qan_error.h"

enum class QANImageSourceType { Unknown = 0, LocalFile = 1, Network = 2 };

class QANSmartImageLoader {
  public:
    static constexpr const char* kErrorDomain = "QANSmartImageLoader";
    using Completion = std::function<void(const QImage& image, const std::optional<QANError>& error,
                                          bool isLocal)>;
    using Placeholder = std::optional<QImage>;

    static void qan_setImageWithSource(QLabel* view, const std::optional<std::string>& source,
                                       const Placeholder& placeholder, Completion completed);
    static void qan_setImageWithSource(QLabel* view, const std::optional<std::string>& source,
                                       const Placeholder& placeholder);
    static void qan_setImageWithSource(QLabel* view, const std::optional<std::string>& source);

    static QANImageSourceType qan_detectImageSourceType(const std::optional<std::string>& source);
    static void qan_loadLocalImage(QLabel* view, const std::string& source,
                                   const Placeholder& placeholder, Completion completion);
    static void qan_loadNetworkImage(QLabel* view, const std::string& source,
                                     const Placeholder& placeholder, Completion completion);
    // Shows the image, or the default placeholder when none is given.
    static void qan_setPlaceholderImage(QLabel* view, const Placeholder& placeholder);

    // The asset "Main/DownloadBox/apk_icon_placeholder" of the store's resources, or a plain
    // light image when the program runs without them.
    static QImage defaultPlaceholder();
};
