#pragma once
// The main window's size rules: its minimum size and first frame on the current screen, and
// the size the layout was last computed for.
//
//   window->setMinimumSize(MainUIConfig::adaptedMinSizeForCurrentScreen());
//   window->setGeometry(MainUIConfig::adaptedNSRectForCurrentScreen());
//   MainUIConfig::updateConfigWithWindowSize(window->size());   // on every resize
//
// Both sizes fit the screen's available area (90 % of it at most) so the window never opens
// larger than the screen; the frame is centred on that area. Main thread only.

#include <QRect>
#include <QSize>

class MainUIConfig {
  public:
    static constexpr QSize kPreferredMinSize{1080, 680};
    static constexpr QSize kPreferredSize{1280, 800};
    static constexpr double kMaxScreenShare = 0.9;

    static QSize adaptedMinSizeForCurrentScreen();
    static QRect adaptedNSRectForCurrentScreen();
    // The screen's available area; 1920 x 1080 when there is no screen.
    static QRect currentScreenArea();

    static void updateConfigWithWindowSize(QSize size);
    // The size given last; empty before the first.
    static QSize windowSize();
    // The compact layout is not built yet: always false.
    static bool isLiteMode();
};
