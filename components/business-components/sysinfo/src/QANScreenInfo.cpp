#include "KestromSysInfo/QANScreenInfo.h"

#include <cstdio>

std::string QANScreenInfo::resolutionString() const {
    char text[64];
    std::snprintf(text, sizeof text, "%ldx%ld", static_cast<long>(width),
                  static_cast<long>(height));
    return text;
}

std::string QANScreenInfo::description() const {
    char text[160];
    std::snprintf(text, sizeof text, "QANScreenInfo: %s, DPI: %ld, Scale: %.1f, Retina: %s",
                  resolutionString().c_str(), static_cast<long>(dpi), scaleFactor,
                  isRetina() ? "YES" : "NO");
    return text;
}
