#include "StorvaneImageUtils/QANImageUtils.h"

#include <qrencode.h>
#include <regex>

#include <QPainter>
#include <QSvgRenderer>

#include "StoreLog.h"

namespace {

// A hex colour or a colour name: nothing that could end the attribute it goes into.
bool isSafeColor(const std::string& color) {
    static const std::regex allowed("#[0-9A-Fa-f]{3,8}|[A-Za-z]{1,32}");
    return std::regex_match(color, allowed);
}

}  // namespace

QImage QANImageUtils::imageWithTint(const QImage& image, const QColor& color) {
    if (image.isNull() || !color.isValid()) return {};
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(tinted.rect(), color);
    painter.end();
    return tinted;
}

QImage QANImageUtils::rotatedImage(const QImage& image, double degrees) {
    if (image.isNull()) return {};
    QImage canvas(image.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(image.devicePixelRatio());
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    const QSizeF size = image.deviceIndependentSize();
    painter.translate(size.width() / 2, size.height() / 2);
    painter.rotate(degrees);
    painter.translate(-size.width() / 2, -size.height() / 2);
    painter.drawImage(QPointF(0, 0), image);
    painter.end();
    return canvas;
}

QImage QANImageUtils::svgStringToImage(const std::string& svg,
                                       const std::optional<std::string>& color,
                                       const std::string& logTag) {
    if (svg.empty()) {
        STORE_LOG_ERROR(logTag.c_str(), "SVG字符串为空，无法渲染SVG icon");
        return {};
    }
    const std::string fill = color && !color->empty() ? *color : "#000000";
    if (!isSafeColor(fill)) {
        STORE_LOG_ERROR(logTag.c_str(), "SVG fill替换失败: %@", fill.c_str());
        return {};
    }
    static const std::regex fillAttribute(R"(fill="[^"]*")");
    const std::string recoloured = std::regex_replace(svg, fillAttribute, "fill=\"" + fill + "\"");
    QSvgRenderer renderer(QByteArray::fromStdString(recoloured));
    const QSize size = renderer.defaultSize();
    if (!renderer.isValid() || size.isEmpty()) {
        STORE_LOG_ERROR(logTag.c_str(), "SVG转NSImage失败");
        return {};
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

QImage QANImageUtils::genQRCodeImage(const std::string& text, int side, const QColor& codeColor,
                                     const QColor& backgroundColor) {
    if (side <= 0) return {};
    QRcode* code =
        QRcode_encodeData(static_cast<int>(text.size()),
                          reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M);
    if (!code) {
        STORE_LOG_ERROR("QANImageUtils", "二维码生成失败: %lu bytes",
                        static_cast<unsigned long>(text.size()));
        return {};
    }
    // One module of quiet zone around the code, as the platform's generator leaves.
    const int modules = code->width + 2;
    QImage small(modules, modules, QImage::Format_ARGB32);
    small.fill(backgroundColor);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            if (code->data[y * code->width + x] & 1) small.setPixelColor(x + 1, y + 1, codeColor);
        }
    }
    QRcode_free(code);
    QImage square(side, side, QImage::Format_ARGB32);
    square.fill(backgroundColor);
    const QImage scaled = small.scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation);
    QPainter painter(&square);
    painter.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    painter.end();
    return square;
}
