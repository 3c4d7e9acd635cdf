#pragma once
// Colours as the views give them (hex, or RGB with alpha), and the desktop's named colours in
// their light and dark forms.
//
//   QColor box = qan::ui::rgba(0, 0, 0, 0.8);
//   QColor text = qan::ui::systemColor(qan::ui::SystemColor::Label);   // follows the appearance

#include <cstdint>

#include <QColor>

#include "qan/ui/appearance.h"

namespace qan::ui {

// 0xRRGGBB, opaque.
QColor hexColor(std::uint32_t rgb, double alpha = 1.0);
// Components 0..255 and alpha 0..1, as the views state them.
QColor rgba(int r, int g, int b, double alpha = 1.0);
// Grey level 0..1 with alpha 0..1 (white 1, black 0).
QColor white(double level, double alpha = 1.0);

struct DynamicColor {
    QColor light;
    QColor dark;
    QColor resolve(Appearance appearance) const {
        return appearance == Appearance::Dark ? dark : light;
    }
    QColor current() const { return resolve(currentAppearance()); }
};

enum class SystemColor {
    Label,           // primary text
    SecondaryLabel,  // secondary text
    TertiaryLabel,
    WindowBackground,
    ControlBackground,
    Separator,
    ControlAccent,  // the default button, links
    Link,
    Clear,
};

DynamicColor dynamicSystemColor(SystemColor color);
QColor systemColor(SystemColor color, Appearance appearance);
QColor systemColor(SystemColor color);

// True when every channel (alpha included) differs by at most `tolerance`.
bool colorsClose(const QColor& a, const QColor& b, int tolerance);

}  // namespace qan::ui
