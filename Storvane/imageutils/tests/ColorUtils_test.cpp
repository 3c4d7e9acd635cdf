// Hex strings, alpha, brightness and the RGB/HSL conversion.

#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "StorvaneImageUtils/QANColorUtils.h"

namespace {

TEST(QANColorUtils, ReadsHexStrings) {
    const struct {
        const char* text;
        std::optional<QColor> color;
    } cases[] = {
        {"#FF8000", QColor(255, 128, 0)},
        {"ff8000", QColor(255, 128, 0)},
        {"#11223380", QColor(0x11, 0x22, 0x33, 0x80)},
        {"#FFF", std::nullopt},
        {"#FF80000", std::nullopt},
        {"##FF8000", std::nullopt},
        {"zz8000", std::nullopt},
        // Read as far as hexadecimal digits reach: 0x12 alone.
        {"12zz56", QColor(0, 0, 0x12)},
    };
    for (const auto& c : cases) {
        const auto color = QANColorUtils::colorWithHexString(c.text);
        ASSERT_EQ(color.has_value(), c.color.has_value()) << c.text;
        if (!color) continue;
        EXPECT_EQ(color->rgba(), c.color->rgba()) << c.text;
    }
    EXPECT_NEAR(QANColorUtils::colorWithHexString("#11223380")->alphaF(), 128.0 / 255, 1e-4);
}

TEST(QANColorUtils, WritesTruncatedHexAndAdjustsComponents) {
    EXPECT_EQ(QANColorUtils::hexString(QColor::fromRgbF(0.999f, 0.5f, 0)), "#FE7F00");
    EXPECT_EQ(QANColorUtils::hexString(QColor(Qt::white)), "#FFFFFF");

    EXPECT_NEAR(QANColorUtils::colorByAddingAlpha(0.5, QColor(10, 20, 30, 200)).alphaF(),
                100.0 / 255, 1e-3);
    EXPECT_EQ(QANColorUtils::colorByAddingAlpha(3, QColor(10, 20, 30)).alphaF(), 1.0f);
    EXPECT_FALSE(QANColorUtils::colorByAddingAlpha(0.5, QColor()).isValid());

    double h = -1, s = -1, b = -1, a = -1;
    QANColorUtils::getHSBA(QColor(128, 128, 128), &h, &s, &b, &a);
    EXPECT_EQ(h, 0) << "a grey has hue 0";
    EXPECT_EQ(s, 0);
    EXPECT_NEAR(b, 128.0 / 255, 1e-3);
    QANColorUtils::getHSBA(QColor(), &h, nullptr, nullptr, nullptr);
    EXPECT_EQ(h, 0) << "nothing written for an invalid colour";

    const QColor brighter = QANColorUtils::colorByAdjustingBrightness(QColor(200, 0, 0), 0.5);
    EXPECT_EQ(brighter.valueF(), 1.0f);
    EXPECT_NEAR(brighter.hsvHueF(), 0, 1e-4);
    EXPECT_EQ(QANColorUtils::colorByAdjustingBrightness(QColor(200, 0, 0), -2).valueF(), 0.0f);
}

TEST(QANColorUtils, ConvertsBetweenRgbAndHsl) {
    const struct {
        double r, g, b;
        double h, s, l;
    } cases[] = {
        {1, 0, 0, 0, 1, 0.5}, {0, 1, 0, 1.0 / 3, 1, 0.5}, {0, 0, 1, 2.0 / 3, 1, 0.5},
        {1, 1, 1, 0, 0, 1},   {0.5, 0.5, 0.5, 0, 0, 0.5}, {0.8, 0.2, 0.4, 340.0 / 360, 0.6, 0.5},
    };
    for (const auto& c : cases) {
        const QANHSL hsl = QANRGB01ToHSL(c.r, c.g, c.b);
        EXPECT_NEAR(hsl.hue, c.h, 1e-9) << c.r << c.g << c.b;
        EXPECT_NEAR(hsl.saturation, c.s, 1e-9);
        EXPECT_NEAR(hsl.lightness, c.l, 1e-9);
        double r = -1, g = -1, b = -1;
        QANHSLToRGB01(hsl, &r, &g, &b);
        EXPECT_NEAR(r, c.r, 1e-9);
        EXPECT_NEAR(g, c.g, 1e-9);
        EXPECT_NEAR(b, c.b, 1e-9);
    }
}

}  // namespace
