#include "qan/ui/colors.h"

#include <cmath>
#include <cstdlib>

namespace qan::ui {

QColor hexColor(std::uint32_t rgb, double alpha) {
    QColor c((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

QColor rgba(int r, int g, int b, double alpha) {
    QColor c(r, g, b);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

QColor white(double level, double alpha) {
    const int v = static_cast<int>(std::lround(level * 255));
    return rgba(v, v, v, alpha);
}

DynamicColor dynamicSystemColor(SystemColor color) {
    switch (color) {
        case SystemColor::Label:
            return {rgba(0, 0, 0, 0.85), rgba(255, 255, 255, 0.85)};
        case SystemColor::SecondaryLabel:
            return {rgba(0, 0, 0, 0.5), rgba(255, 255, 255, 0.55)};
        case SystemColor::TertiaryLabel:
            return {rgba(0, 0, 0, 0.26), rgba(255, 255, 255, 0.25)};
        case SystemColor::WindowBackground:
            return {hexColor(0xececec), hexColor(0x323232)};
        case SystemColor::ControlBackground:
            return {hexColor(0xffffff), hexColor(0x1e1e1e)};
        case SystemColor::Separator:
            return {rgba(0, 0, 0, 0.1), rgba(255, 255, 255, 0.1)};
        case SystemColor::ControlAccent:
            return {hexColor(0x007aff), hexColor(0x0a84ff)};
        case SystemColor::Link:
            return {hexColor(0x0068da), hexColor(0x419cff)};
        case SystemColor::Clear:
            return {QColor(Qt::transparent), QColor(Qt::transparent)};
    }
    return {};
}

QColor systemColor(SystemColor color, Appearance appearance) {
    return dynamicSystemColor(color).resolve(appearance);
}

QColor systemColor(SystemColor color) { return systemColor(color, currentAppearance()); }

bool colorsClose(const QColor& a, const QColor& b, int tolerance) {
    if (!a.isValid() || !b.isValid()) return false;
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

}  // namespace qan::ui
