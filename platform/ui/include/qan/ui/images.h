#pragma once
// Images and icons: raster or SVG files, scaled for the screen, with rounded corners or a tint.
//
//   QPixmap logo = qan::ui::loadImage(":/login/logo.svg", QSize(48, 48));
//   if (logo.isNull()) ...   // missing or unreadable file

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace qan::ui {

// A file (or Qt resource) as a pixmap. SVGs are drawn at `size` (their own size when empty);
// raster images are scaled smoothly to `size` when one is given. Null on failure.
QPixmap loadImage(const QString& path, QSize size = {});

// An icon from a file; SVGs stay sharp at every size. Null icon on failure.
QIcon loadIcon(const QString& path);

// A copy with corners cut to `radius` (transparent outside).
QPixmap roundedCorners(const QPixmap& pixmap, double radius);

// A copy with every visible pixel painted `color`, keeping the alpha (template images).
QPixmap tinted(const QPixmap& pixmap, const QColor& color);

// A plain image of one colour, e.g. as a placeholder.
QPixmap solidImage(QSize size, const QColor& color);

}  // namespace qan::ui
