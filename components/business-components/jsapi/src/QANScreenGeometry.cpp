#include "KestromJSAPI/QANScreenGeometry.h"

#include <cmath>
#include <cstdint>

#include <QGuiApplication>
#include <QScreen>

namespace QANScreenGeometry {

namespace {

// The primary screen's frame in Qt's coordinates; the design's origin is its bottom-left.
QRect primaryFrame() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1440, 900);
}

// Qt's y of the design's origin.
double originY() {
    const QRect primary = primaryFrame();
    return primary.y() + primary.height();
}

// Whole numbers go out as integers, so pages read 100, not 100.0.
nlohmann::json number(double value) {
    const double whole = std::round(value);
    if (whole == value) return static_cast<int64_t>(whole);
    return value;
}

}  // namespace

QRectF toDesign(const QRect& qtRect) {
    const QRect primary = primaryFrame();
    return QRectF(qtRect.x() - primary.x(), originY() - (qtRect.y() + qtRect.height()),
                  qtRect.width(), qtRect.height());
}

QRect fromDesign(const QRectF& designRect) {
    const QRect primary = primaryFrame();
    return QRectF(designRect.x() + primary.x(), originY() - (designRect.y() + designRect.height()),
                  designRect.width(), designRect.height())
        .toRect();
}

nlohmann::json geometryRecord(const QRect& qtFrame) {
    const QRectF frame = toDesign(qtFrame);
    return {{"x", number(frame.x())},
            {"y", number(frame.y() + frame.height())},
            {"w", number(frame.width())},
            {"h", number(frame.height())}};
}

QRectF mainScreenVisibleFrame() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QRectF(0, 0, 1440, 900);
    return toDesign(screen->availableGeometry());
}

}  // namespace QANScreenGeometry
