#include "qan/ui/images.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace qan::ui {
namespace {

bool isSvg(const QString& path) {
    return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

}  // namespace

QPixmap loadImage(const QString& path, QSize size) {
    if (isSvg(path)) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid()) return {};
        const QSize target = size.isEmpty() ? renderer.defaultSize() : size;
        if (target.isEmpty()) return {};
        QPixmap pixmap(target);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        return pixmap;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (!size.isEmpty())
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(std::move(image));
}

QIcon loadIcon(const QString& path) {
    if (!QFileInfo::exists(path) && !path.startsWith(QLatin1Char(':'))) return {};
    QIcon icon(path);
    return icon.availableSizes().isEmpty() && !isSvg(path) && loadImage(path).isNull() ? QIcon()
                                                                                       : icon;
}

QPixmap roundedCorners(const QPixmap& pixmap, double radius) {
    if (pixmap.isNull()) return {};
    QPixmap out(pixmap.size());
    out.setDevicePixelRatio(pixmap.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    const QSizeF logical = pixmap.deviceIndependentSize();
    clip.addRoundedRect(QRectF(QPointF(0, 0), logical), radius, radius);
    painter.setClipPath(clip);
    painter.drawPixmap(0, 0, pixmap);
    return out;
}

QPixmap tinted(const QPixmap& pixmap, const QColor& color) {
    if (pixmap.isNull()) return {};
    QPixmap out = pixmap;
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), color);
    return out;
}

QPixmap solidImage(QSize size, const QColor& color) {
    if (size.isEmpty()) return {};
    QPixmap out(size);
    out.fill(color);
    return out;
}

}  // namespace qan::ui
