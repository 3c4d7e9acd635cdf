#pragma once
// The colours the store takes from an image: its average colour, its dominant colour (a
// sampled histogram with lightness rules and a cap on its luma) and a background colour mapped
// from a fixed palette by the dominant hue.
//
//   QColor tint = QANImageColors::dominantColor(cover);            // computed once per image
//   std::optional<QColor> back = QANImageColors::mappedBackgroundColor(cover, 1);
//
// A dominant colour is kept for the image object (its QImage::cacheKey()) and, by a
// fingerprint of all its pixels, in a process-wide cache of 512 colours; both ignore the
// parameters. Any thread may call.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QImage>

// 64 lower-case hexadecimal digits of the SHA-256 of at most the first 262144 bytes; none for
// empty data.
std::optional<std::string> QANSHA256Hex(std::string_view data);

class QANImageColors {
  public:
    static constexpr double kLumaCap = 0.4444444444444443;
    static constexpr int kSampleLongerSide = 200;
    static constexpr int kSampleStep = 10;
    static constexpr size_t kCacheCountLimit = 512;

    static QColor averageColor(const QImage& image);
    // The average blended 30 % toward black.
    static QColor averageColorDeepened(const QImage& image);
    // dominantColorWithLumaThreshold(image, 0.7, 0.1, 0.15, 0.25).
    static QColor dominantColor(const QImage& image);
    static QColor dominantColorWithLumaThreshold(const QImage& image, double lumaThreshold,
                                                 double addS, double addLWhenDark,
                                                 double subLWhenBright);
    // "CG:<w>x<h>-<bits per component>/<bits per pixel>-<bytes per row>-<XXH3-128 of every
    // pixel byte>".
    static std::string fingerprint(const QImage& image);

    // Palettes 0, 1 and 2 of 25 "#RRGGBB" colours: index i < 24 stands for the hue 360 - 15 i
    // degrees, index 24 for grey.
    static const std::map<int, std::vector<std::string>>& colorPalettes();
    static std::optional<QColor> mappedBackgroundColor(const QImage& image, int palette = 0);

    // Forgets every kept colour (tests).
    static void clearCaches();
};
