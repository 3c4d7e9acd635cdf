#include "StorvaneImageUtils/QANImageColors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <xxhash.h>

#include <QCache>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <openssl/evp.h>

#include "StoreLog.h"
#include "StorvaneImageUtils/QANColorUtils.h"

namespace {

constexpr const char* kTag = "NSImage+QANColorUtils";
constexpr size_t kFingerprintBytes = 262144;
constexpr int kMaxBisections = 14;
constexpr double kLumaTolerance = 0.001;

// Colours by fingerprint and by image object; every use under the one lock.
struct ColorCaches {
    std::mutex mutex;
    QCache<QString, QColor> byFingerprint{static_cast<qsizetype>(QANImageColors::kCacheCountLimit)};
    QCache<qint64, QColor> byImage{static_cast<qsizetype>(QANImageColors::kCacheCountLimit)};
};

ColorCaches& caches() {
    static ColorCaches* shared = new ColorCaches();  // lives with the process
    return *shared;
}

std::optional<QColor> attached(const QImage& image) {
    std::lock_guard lock(caches().mutex);
    const QColor* color = caches().byImage.object(image.cacheKey());
    return color ? std::optional(*color) : std::nullopt;
}

QColor attach(const QImage& image, const QColor& color, const QString* key) {
    std::lock_guard lock(caches().mutex);
    caches().byImage.insert(image.cacheKey(), new QColor(color));
    if (key) caches().byFingerprint.insert(*key, new QColor(color));
    return color;
}

QColor withLightnessRules(const QColor& color, double threshold, double addS, double addL,
                          double subL) {
    const QColor rgb = color.toRgb();
    QANHSL hsl = QANRGB01ToHSL(rgb.redF(), rgb.greenF(), rgb.blueF());
    hsl.lightness += QANColorUtils::luma(rgb) <= threshold ? addL : -subL;
    hsl.saturation += addS;
    hsl.lightness = std::clamp(hsl.lightness, 0.0, 1.0);
    hsl.saturation = std::clamp(hsl.saturation, 0.0, 1.0);
    double r = 0, g = 0, b = 0;
    QANHSLToRGB01(hsl, &r, &g, &b);
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                            rgb.alphaF());
}

// Bisects the lightness until the luma comes within the tolerance of the cap.
QColor withLumaCap(const QColor& color) {
    const QColor rgb = color.toRgb();
    const double luma = QANColorUtils::luma(rgb);
    if (luma <= QANImageColors::kLumaCap || luma >= 1) return rgb;
    QANHSL hsl = QANRGB01ToHSL(rgb.redF(), rgb.greenF(), rgb.blueF());
    double low = 0, high = 1;
    QColor trial = rgb;
    for (int i = 0; i < kMaxBisections; ++i) {
        hsl.lightness = (low + high) / 2;
        double r = 0, g = 0, b = 0;
        QANHSLToRGB01(hsl, &r, &g, &b);
        trial = QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g),
                                 static_cast<float>(b), rgb.alphaF());
        const double trialLuma = 0.299 * r + 0.587 * g + 0.114 * b;
        if (std::fabs(trialLuma - QANImageColors::kLumaCap) <= kLumaTolerance) break;
        (trialLuma > QANImageColors::kLumaCap ? high : low) = hsl.lightness;
    }
    return trial;
}

// The pixels the histogram samples: the image itself when its longer side is within the
// sample size, else the image drawn into a canvas whose longer side is the sample size.
QImage sampleCanvas(const QImage& image) {
    const int longer = std::max(image.width(), image.height());
    if (longer <= QANImageColors::kSampleLongerSide) {
        switch (image.format()) {
            case QImage::Format_RGB32:
            case QImage::Format_ARGB32:
            case QImage::Format_ARGB32_Premultiplied:
                return image;  // read as it is, premultiplied per sample
            default:
                return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    const double scale = double(QANImageColors::kSampleLongerSide) / longer;
    const int width = std::max(1, static_cast<int>(std::lround(image.width() * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(image.height() * scale)));
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return canvas;
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, width, height), image);
    return canvas;
}

struct Winner {
    bool found = false;
    double red = 0, green = 0, blue = 0;
};

// Every 10th pixel in memory order counts in one of 32768 bins (5 bits a channel), unless it
// is mostly transparent or near white; the fullest bin wins, the lowest among equals, with the
// mean colour of its pixels.
Winner histogramWinner(const QImage& canvas) {
    // The bins of one call in a small open-addressing table (a canvas has at most 4000
    // samples), so the counting stays in the first-level cache.
    struct Slot {
        uint16_t bin;
        uint16_t count;
    };
    constexpr int kSlotBits = 13;
    constexpr uint16_t kEmpty = 0xFFFF;  // bins are below 32768
    thread_local std::vector<Slot> tableOfThread(1 << kSlotBits, Slot{kEmpty, 0});
    thread_local std::vector<uint16_t> touchedOfThread;
    thread_local std::vector<QRgb> samplesOfThread;
    std::vector<Slot>& table = tableOfThread;
    std::vector<uint16_t>& touched = touchedOfThread;
    std::vector<QRgb>& samples = samplesOfThread;
    touched.clear();
    samples.clear();
    const uchar* bits = canvas.constBits();
    const qsizetype stride = canvas.bytesPerLine();
    const int width = canvas.width();
    const int pixelCount = width * canvas.height();
    const QImage::Format format = canvas.format();
    // Pixel p = x + y * width, stepped without a division per sample.
    int x = 0;
    const uchar* line = bits;
    for (int p = 0; p < pixelCount; p += QANImageColors::kSampleStep) {
        QRgb px = reinterpret_cast<const QRgb*>(line)[x];
        x += QANImageColors::kSampleStep;
        while (x >= width) {
            x -= width;
            line += stride;
        }
        if (format == QImage::Format_RGB32) {
            px |= 0xFF000000u;
        } else if (format == QImage::Format_ARGB32) {
            px = qPremultiply(px);
        }
        const int r = qRed(px), g = qGreen(px), b = qBlue(px);
        if (qAlpha(px) <= 125 || (r >= 251 && g >= 251 && b >= 251)) continue;
        const uint16_t bin = static_cast<uint16_t>((r / 8) * 1024 + (g / 8) * 32 + (b / 8));
        uint32_t slot = (bin * 2654435761u) >> (32 - kSlotBits);
        while (table[slot].bin != bin && table[slot].bin != kEmpty) {
            slot = (slot + 1) & ((1u << kSlotBits) - 1);
        }
        if (table[slot].bin == kEmpty) {
            table[slot].bin = bin;
            touched.push_back(static_cast<uint16_t>(slot));
        }
        ++table[slot].count;
        samples.push_back(px);
    }
    Winner winner;
    int best = -1;
    uint32_t bestCount = 0;
    for (const uint16_t slot : touched) {
        const Slot& entry = table[slot];
        if (entry.count > bestCount || (entry.count == bestCount && entry.bin < best)) {
            best = entry.bin;
            bestCount = entry.count;
        }
        table[slot] = Slot{kEmpty, 0};
    }
    if (best < 0) return winner;
    uint64_t sum[3] = {0, 0, 0};
    for (const QRgb px : samples) {
        if ((qRed(px) / 8) * 1024 + (qGreen(px) / 8) * 32 + (qBlue(px) / 8) != best) continue;
        sum[0] += qRed(px);
        sum[1] += qGreen(px);
        sum[2] += qBlue(px);
    }
    const double n = bestCount;
    winner.found = true;
    winner.red = std::clamp(sum[0] / n, 0.0, 255.0) / 255.0;
    winner.green = std::clamp(sum[1] / n, 0.0, 255.0) / 255.0;
    winner.blue = std::clamp(sum[2] / n, 0.0, 255.0) / 255.0;
    return winner;
}

}  // namespace

std::optional<std::string> QANSHA256Hex(std::string_view data) {
    if (data.empty()) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), std::min(data.size(), kFingerprintBytes), digest, &size,
                   EVP_sha256(), nullptr) != 1) {
        return std::nullopt;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0xF];
    }
    return text;
}

QColor QANImageColors::averageColor(const QImage& image) {
    if (!image.isNull()) {
        const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        uint64_t sum[4] = {0, 0, 0, 0};
        for (int y = 0; y < pixels.height(); ++y) {
            const uchar* line = pixels.constScanLine(y);
            for (int x = 0; x < pixels.width() * 4; x += 4) {
                sum[0] += line[x];
                sum[1] += line[x + 1];
                sum[2] += line[x + 2];
                sum[3] += line[x + 3];
            }
        }
        const double count = double(pixels.width()) * pixels.height() * 255.0;
        return QColor::fromRgbF(sum[0] / count, sum[1] / count, sum[2] / count, sum[3] / count);
    }
    STORE_LOG_WARN(kTag, "CIAreaAverage方法失败，尝试兜底方法 %@", "(null image)");
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        STORE_LOG_INFO(kTag, "averageColor: 使用系统强调色作为兜底");
        return QGuiApplication::palette().color(QPalette::Highlight);
    }
    STORE_LOG_INFO(kTag, "averageColor: 所有方法失败，返回中性灰色");
    return QColor::fromRgbF(0.5, 0.5, 0.5, 1);
}

QColor QANImageColors::averageColorDeepened(const QImage& image) {
    const QColor average = averageColor(image).toRgb();
    return QColor::fromRgbF(average.redF() * 0.7f, average.greenF() * 0.7f, average.blueF() * 0.7f,
                            average.alphaF());
}

QColor QANImageColors::dominantColor(const QImage& image) {
    return dominantColorWithLumaThreshold(image, 0.7, 0.1, 0.15, 0.25);
}

std::string QANImageColors::fingerprint(const QImage& image) {
    // Every pixel counts: two images that differ only below their first rows must not share
    // a colour. XXH3 reads them at memory speed.
    const XXH128_hash_t hash =
        XXH3_128bits(image.constBits(), static_cast<size_t>(image.sizeInBytes()));
    char text[128];
    std::snprintf(text, sizeof text, "CG:%dx%d-%d/%d-%lld-%016llx%016llx", image.width(),
                  image.height(), 8, image.depth(), static_cast<long long>(image.bytesPerLine()),
                  static_cast<unsigned long long>(hash.high64),
                  static_cast<unsigned long long>(hash.low64));
    return text;
}

QColor QANImageColors::dominantColorWithLumaThreshold(const QImage& image, double lumaThreshold,
                                                      double addS, double addLWhenDark,
                                                      double subLWhenBright) {
    if (auto known = attached(image)) return *known;
    if (image.width() <= 1 || image.height() <= 1) {
        return attach(image, averageColor(image), nullptr);
    }
    const QString key = QString::fromStdString("V2:q10:iw1:" + fingerprint(image));
    {
        std::lock_guard lock(caches().mutex);
        if (const QColor* cached = caches().byFingerprint.object(key)) {
            caches().byImage.insert(image.cacheKey(), new QColor(*cached));
            return *cached;
        }
    }
    const QImage canvas = sampleCanvas(image);
    if (canvas.isNull()) {
        STORE_LOG_WARN(kTag, "dominantColorV2: 创建CGBitmapContext失败，回退averageColor %@",
                       "(canvas)");
        return attach(image, averageColor(image), &key);
    }
    const Winner winner = histogramWinner(canvas);
    if (!winner.found) return attach(image, averageColor(image), &key);
    const QColor dominant =
        QColor::fromRgbF(static_cast<float>(winner.red), static_cast<float>(winner.green),
                         static_cast<float>(winner.blue), 1);
    const QColor result = withLumaCap(
        withLightnessRules(dominant, lumaThreshold, addS, addLWhenDark, subLWhenBright));
    return attach(image, result, &key);
}

const std::map<int, std::vector<std::string>>& QANImageColors::colorPalettes() {
    static const std::map<int, std::vector<std::string>> palettes = {
        {0, {"#381212", "#36111A", "#331022", "#33102A", "#301030", "#2A1033", "#251238",
             "#201542", "#171747", "#131D3B", "#102030", "#0D2229", "#0B2424", "#0B241E",
             "#0C2619", "#0C2613", "#0C260C", "#13260C", "#16210B", "#1C210B", "#1F1F0A",
             "#211C0B", "#26190C", "#2E160F", "#1C1C1C"}},
        {1, {"#451616", "#461622", "#46162E", "#46163A", "#451745", "#3A1646", "#33194D",
             "#2A1B55", "#1E1E5C", "#19264D", "#172E45", "#14343E", "#123B3B", "#123B31",
             "#123A26", "#143E1E", "#143E14", "#1C3A12", "#263913", "#2D3612", "#323210",
             "#362D12", "#3E2914", "#452216", "#303030"}},
        {2, {"#631919", "#6E172D", "#6A1B42", "#641851", "#591959", "#4B1D5B", "#421E65",
             "#342073", "#2B2B85", "#203880", "#184775", "#154454", "#114B4B", "#164C3F",
             "#174A31", "#1D4D29", "#224A22", "#29471F", "#2E421B", "#364210", "#575714",
             "#645118", "#714315", "#75341E", "#525252"}},
    };
    return palettes;
}

std::optional<QColor> QANImageColors::mappedBackgroundColor(const QImage& image, int palette) {
    const QColor dominant = dominantColor(image);
    if (!dominant.isValid()) return std::nullopt;
    double hue = 0;
    QANColorUtils::getHSBA(dominant, &hue, nullptr, nullptr, nullptr);
    hue *= 360;
    const auto& palettes = colorPalettes();
    auto chosen = palettes.find(palette);
    if (chosen == palettes.end() || chosen->second.empty()) chosen = palettes.find(0);
    const std::vector<std::string>& colors = chosen->second;
    size_t best = 0;
    double bestDistance = 1e9;
    for (size_t i = 0; i < colors.size(); ++i) {
        double distance = std::fabs(hue - (360.0 - 15.0 * static_cast<double>(i)));
        if (distance > 180) distance = 360 - distance;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return QANColorUtils::colorWithHexString(colors[best]).value_or(dominant);
}

void QANImageColors::clearCaches() {
    std::lock_guard lock(caches().mutex);
    caches().byFingerprint.clear();
    caches().byImage.clear();
}
