#pragma once
// Colour operations of the store's views: hex strings, alpha, hue-saturation-brightness and the
// RGB/HSL conversion the colour rules use.
//
//   std::optional<QColor> c = QANColorUtils::colorWithHexString("#FF000080");   // alpha 128/255
//   std::string text = QANColorUtils::hexString(*c);                           // "#FF0000"
//   QColor lighter = QANColorUtils::colorByAdjustingBrightness(*c, 0.2);
//
// Every component is in 0..1. Hue is a fraction of the circle; a grey has hue 0.

#include <optional>
#include <string>

#include <QColor>

struct QANHSL {
    double hue = 0;
    double saturation = 0;
    double lightness = 0;
};

// The standard conversions, hue as a fraction of the circle.
QANHSL QANRGB01ToHSL(double red, double green, double blue);
void QANHSLToRGB01(const QANHSL& hsl, double* red, double* green, double* blue);

class QANColorUtils {
  public:
    // "RRGGBB" or "RRGGBBAA" after one optional '#'; the number is read as far as hexadecimal
    // digits reach. Any other length, or no digit at the start, gives none.
    static std::optional<QColor> colorWithHexString(const std::string& text);
    // The alpha multiplied by `factor` (kept within 0..1).
    static QColor colorByAddingAlpha(double factor, const QColor& color);
    // "#RRGGBB" of the sRGB components times 255, truncated.
    static std::string hexString(const QColor& color);
    // Writes the outputs that are given; nothing for an invalid colour.
    static void getHSBA(const QColor& color, double* hue, double* saturation, double* brightness,
                        double* alpha);
    // Brightness plus `delta`, kept within 0..1; hue, saturation and alpha stay.
    static QColor colorByAdjustingBrightness(const QColor& color, double delta);
    // 0.299 R + 0.587 G + 0.114 B.
    static double luma(const QColor& color);
};
