#pragma once
// One screen: size in points, backing scale, physical diagonal and a dots-per-inch figure.
//
//   QANScreenInfo screen = QANPeripheralInfoHelper::sharedInstance().getMainScreenInfo();
//   headers["y_screen_resolution"] = screen.resolutionString();   // "1920x1080"

#include <cstdint>
#include <string>

struct QANScreenInfo {
    int64_t width = 0;
    int64_t height = 0;
    int64_t dpi = 0;
    double scaleFactor = 0;
    double physicalSize = 0;  // diagonal in inches; 0 when unknown

    std::string resolutionString() const;
    bool isRetina() const { return scaleFactor >= 2; }
    std::string description() const;

    bool operator==(const QANScreenInfo&) const = default;
};
