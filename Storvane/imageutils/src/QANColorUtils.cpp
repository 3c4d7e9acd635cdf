#include "StorvaneImageUtils/QANColorUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

double clamped(double value) { return std::clamp(value, 0.0, 1.0); }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

double hueToRgb(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 1.0 / 2) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

}  // namespace

QANHSL QANRGB01ToHSL(double r, double g, double b) {
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    QANHSL hsl;
    hsl.lightness = (high + low) / 2;
    const double range = high - low;
    if (range <= 0) return hsl;
    hsl.saturation = hsl.lightness > 0.5 ? range / (2 - high - low) : range / (high + low);
    double hue;
    if (high == r) {
        hue = (g - b) / range + (g < b ? 6 : 0);
    } else if (high == g) {
        hue = (b - r) / range + 2;
    } else {
        hue = (r - g) / range + 4;
    }
    hsl.hue = hue / 6;
    return hsl;
}

void QANHSLToRGB01(const QANHSL& hsl, double* red, double* green, double* blue) {
    double r = hsl.lightness, g = hsl.lightness, b = hsl.lightness;
    if (hsl.saturation > 0) {
        const double q = hsl.lightness < 0.5
                             ? hsl.lightness * (1 + hsl.saturation)
                             : hsl.lightness + hsl.saturation - hsl.lightness * hsl.saturation;
        const double p = 2 * hsl.lightness - q;
        r = hueToRgb(p, q, hsl.hue + 1.0 / 3);
        g = hueToRgb(p, q, hsl.hue);
        b = hueToRgb(p, q, hsl.hue - 1.0 / 3);
    }
    if (red) *red = r;
    if (green) *green = g;
    if (blue) *blue = b;
}

std::optional<QColor> QANColorUtils::colorWithHexString(const std::string& text) {
    std::string digits = text.rfind('#', 0) == 0 ? text.substr(1) : text;
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    uint64_t value = 0;
    size_t read = 0;
    while (read < digits.size() && hexDigit(digits[read]) >= 0) {
        value = value * 16 + static_cast<uint64_t>(hexDigit(digits[read]));
        ++read;
    }
    if (read == 0) return std::nullopt;
    if (digits.size() == 6) {
        return QColor::fromRgbF(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
                                (value & 0xFF) / 255.0, 1.0);
    }
    return QColor::fromRgbF(((value >> 24) & 0xFF) / 255.0, ((value >> 16) & 0xFF) / 255.0,
                            ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0);
}

QColor QANColorUtils::colorByAddingAlpha(double factor, const QColor& color) {
    if (!color.isValid()) return color;
    QColor result = color.toRgb();
    result.setAlphaF(static_cast<float>(clamped(result.alphaF() * factor)));
    return result;
}

std::string QANColorUtils::hexString(const QColor& color) {
    const QColor rgb = color.toRgb();
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<int>(rgb.redF() * 255),
                  static_cast<int>(rgb.greenF() * 255), static_cast<int>(rgb.blueF() * 255));
    return text;
}

void QANColorUtils::getHSBA(const QColor& color, double* hue, double* saturation,
                            double* brightness, double* alpha) {
    if (!color.isValid()) return;
    float h = 0, s = 0, v = 0, a = 0;
    color.toRgb().getHsvF(&h, &s, &v, &a);
    if (hue) *hue = h < 0 ? 0 : h;  // a grey has no hue: 0
    if (saturation) *saturation = s;
    if (brightness) *brightness = v;
    if (alpha) *alpha = a;
}

QColor QANColorUtils::colorByAdjustingBrightness(const QColor& color, double delta) {
    double h = 0, s = 0, v = 0, a = 0;
    getHSBA(color, &h, &s, &v, &a);
    return QColor::fromHsvF(static_cast<float>(h), static_cast<float>(s),
                            static_cast<float>(clamped(v + delta)), static_cast<float>(a));
}

double QANColorUtils::luma(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.299 * rgb.redF() + 0.587 * rgb.greenF() + 0.114 * rgb.blueF();
}
