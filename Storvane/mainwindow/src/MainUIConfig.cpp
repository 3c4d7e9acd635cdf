#include "StorvaneMainWindow/MainUIConfig.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>

namespace {

QSize g_windowSize;

QSize boundedByScreen(QSize preferred, QRect area) {
    const int maxWidth = static_cast<int>(area.width() * MainUIConfig::kMaxScreenShare);
    const int maxHeight = static_cast<int>(area.height() * MainUIConfig::kMaxScreenShare);
    return {std::min(preferred.width(), maxWidth), std::min(preferred.height(), maxHeight)};
}

}  // namespace

QRect MainUIConfig::currentScreenArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || screen->availableGeometry().isEmpty()) return {0, 0, 1920, 1080};
    return screen->availableGeometry();
}

QSize MainUIConfig::adaptedMinSizeForCurrentScreen() {
    return boundedByScreen(kPreferredMinSize, currentScreenArea());
}

QRect MainUIConfig::adaptedNSRectForCurrentScreen() {
    const QRect area = currentScreenArea();
    const QSize size =
        boundedByScreen(kPreferredSize, area).expandedTo(adaptedMinSizeForCurrentScreen());
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(area.center());
    return frame;
}

void MainUIConfig::updateConfigWithWindowSize(QSize size) { g_windowSize = size; }

QSize MainUIConfig::windowSize() { return g_windowSize; }

bool MainUIConfig::isLiteMode() { return false; }
