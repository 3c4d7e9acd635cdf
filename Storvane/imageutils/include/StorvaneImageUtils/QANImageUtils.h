#pragma once
// Image operations of the store's views: tinting, rotating, SVG icons drawn in one colour and
// QR-code images.
//
//   QImage icon = QANImageUtils::svgStringToImage(svgText, "#FF6600", "SearchBar");
//   QImage code = QANImageUtils::genQRCodeImage("https://example.invalid/x", 160, Qt::black,
//                                               Qt::white);
//
// Operations answer a null image instead of failing, with a log line where the design names one.

#include <optional>
#include <string>

#include <QColor>
#include <QImage>

class QANImageUtils {
  public:
    // The image's shape painted in the colour (source-atop); null without image or colour.
    static QImage imageWithTint(const QImage& image, const QColor& color);
    // The image rotated about its centre on a canvas of the same size; corners leaving the
    // canvas are cut off.
    static QImage rotatedImage(const QImage& image, double degrees);
    // Every fill attribute set to the colour ("#000000" when none is given) before the SVG is
    // drawn at its own size. A colour that is not "#" and 3 to 8 hexadecimal digits or a plain
    // colour name is refused, so it cannot add markup. Logs with the caller's tag.
    static QImage svgStringToImage(const std::string& svg, const std::optional<std::string>& color,
                                   const std::string& logTag);
    // The text as UTF-8 in a QR code of correction level M, drawn with sharp modules into a
    // square of `side` pixels filled with the background, scaled to fit and centred.
    static QImage genQRCodeImage(const std::string& text, int side, const QColor& codeColor,
                                 const QColor& backgroundColor);
};
