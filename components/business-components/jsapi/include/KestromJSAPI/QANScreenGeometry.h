#pragma once
// Window and screen frames in the coordinates pages use: the origin at the bottom-left corner
// of the primary screen, y growing upwards (Qt's origin is the top-left corner, y downwards).
//
//   QRectF frame = QANScreenGeometry::toDesign(window->frameGeometry());  // y = bottom edge
//   window->setGeometry(QANScreenGeometry::fromDesign({100, 100, 800, 600}));
//   nlohmann::json record = QANScreenGeometry::geometryRecord(window->frameGeometry());
//   // {"x": 100, "y": 700, "w": 800, "h": 600}: y is the top edge
//
// GUI thread only (reads the screens).

#include <QRect>
#include <QRectF>
#include <nlohmann/json.hpp>

namespace QANScreenGeometry {

// (x, bottom edge, width, height) of a rectangle given in Qt's coordinates.
QRectF toDesign(const QRect& qtRect);
// The rectangle in Qt's coordinates of (x, bottom edge, width, height).
QRect fromDesign(const QRectF& designRect);
// {"x", "y" = top edge, "w", "h"} of a frame given in Qt's coordinates.
nlohmann::json geometryRecord(const QRect& qtFrame);
// The primary screen's frame without panels and docks, in design coordinates; (0, 0, 1440,
// 900) when there is no screen.
QRectF mainScreenVisibleFrame();

}  // namespace QANScreenGeometry
