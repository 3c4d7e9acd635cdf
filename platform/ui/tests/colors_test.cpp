#include "qan/ui/colors.h"

#include <gtest/gtest.h>

namespace {

TEST(Colors, ComponentsAsTheViewsStateThem) {
    struct Case {
        const char* what;
        QColor actual;
        QColor expected;
    } const cases[] = {
        {"hex", qan::ui::hexColor(0x3d7bf7), QColor(0x3d, 0x7b, 0xf7)},
        {"hex with alpha", qan::ui::hexColor(0x000000, 0.8), QColor(0, 0, 0, 204)},
        {"rgba", qan::ui::rgba(255, 255, 255, 0.5), QColor(255, 255, 255, 128)},
        {"white level", qan::ui::white(0.0, 0.8), QColor(0, 0, 0, 204)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(qan::ui::colorsClose(c.actual, c.expected, 1)) << c.what;
}

TEST(Colors, SystemColorsFollowTheAppearance) {
    using qan::ui::Appearance;
    using qan::ui::SystemColor;
    struct Case {
        SystemColor color;
        bool textLike;  // dark on light, light on dark
    } const cases[] = {
        {SystemColor::Label, true},
        {SystemColor::SecondaryLabel, true},
        {SystemColor::WindowBackground, false},
        {SystemColor::ControlBackground, false},
    };
    for (const auto& c : cases) {
        const int light = qan::ui::systemColor(c.color, Appearance::Light).lightness();
        const int dark = qan::ui::systemColor(c.color, Appearance::Dark).lightness();
        EXPECT_EQ(light < dark, c.textLike) << static_cast<int>(c.color);
    }
    EXPECT_EQ(qan::ui::systemColor(SystemColor::Clear, Appearance::Dark).alpha(), 0);
}

TEST(Colors, ClosenessNeedsEveryChannelWithinTolerance) {
    EXPECT_TRUE(qan::ui::colorsClose(QColor(10, 10, 10), QColor(12, 8, 10), 2));
    EXPECT_FALSE(qan::ui::colorsClose(QColor(10, 10, 10), QColor(13, 10, 10), 2));
    EXPECT_FALSE(qan::ui::colorsClose(QColor(10, 10, 10, 255), QColor(10, 10, 10, 250), 2));
    EXPECT_FALSE(qan::ui::colorsClose(QColor(), QColor(), 255));
}

}  // namespace
