// Average, dominant and mapped background colours of images.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "StorvaneImageUtils/QANColorUtils.h"
#include "StorvaneImageUtils/QANImageColors.h"

namespace {

using storvane::testing::StoreTestEnvironment;

QImage filled(int width, int height, const QColor& color) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

class ImageColorsTest : public ::testing::Test {
  protected:
    void TearDown() override { QANImageColors::clearCaches(); }
    StoreTestEnvironment env_;
};

TEST_F(ImageColorsTest, DominantColourFollowsTheBiggestBinAndTheRules) {
    // Three quarters dark blue, a quarter red: the blue bin wins. Its luma lies under 0.7, so
    // lightness + 0.15 and saturation + 0.1 (kept at 1); the result stays under the luma cap.
    QImage image = filled(100, 100, QColor(0, 0, 120));
    for (int y = 75; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) image.setPixelColor(x, y, QColor(255, 0, 0));
    }
    const QColor dominant = QANImageColors::dominantColor(image).toRgb();
    double r, g, b;
    QANHSLToRGB01({2.0 / 3, 1, 120.0 / 255 / 2 + 0.15}, &r, &g, &b);
    EXPECT_NEAR(dominant.redF(), r, 1e-3);
    EXPECT_NEAR(dominant.greenF(), g, 1e-3);
    EXPECT_NEAR(dominant.blueF(), b, 1e-3);
    // Kept for the image object whatever the parameters; and for its pixels in another object.
    EXPECT_EQ(QANImageColors::dominantColorWithLumaThreshold(image, 0, 0, 0, 0), dominant);
    EXPECT_EQ(QANImageColors::dominantColor(image.copy()), dominant);
}

TEST_F(ImageColorsTest, ImagesAlikeOnlyInTheirFirstRowsKeepTheirOwnColours) {
    // The first 100 rows (400 KB, beyond the first 256 KiB) are the same grey; the 300 below
    // are red in one image and blue in the other.
    const auto banded = [](const QColor& below) {
        QImage image = filled(1000, 400, QColor(128, 128, 128));
        for (int y = 100; y < 400; ++y) {
            for (int x = 0; x < 1000; ++x) image.setPixelColor(x, y, below);
        }
        return image;
    };
    const QImage red = banded(QColor(200, 20, 20));
    const QImage blue = banded(QColor(20, 20, 200));
    EXPECT_NE(QANImageColors::fingerprint(red), QANImageColors::fingerprint(blue));
    const QColor first = QANImageColors::dominantColor(red).toRgb();
    const QColor second = QANImageColors::dominantColor(blue).toRgb();
    EXPECT_GT(first.redF(), first.blueF());
    EXPECT_GT(second.blueF(), second.redF());
}

TEST_F(ImageColorsTest, ThinAndWhiteImagesTakeTheAverage) {
    const struct {
        const char* name;
        QImage image;
    } cases[] = {
        {"1 x 400", filled(1, 400, QColor(30, 60, 90))},
        {"400 x 1", filled(400, 1, QColor(30, 60, 90))},
        {"all white", filled(50, 50, Qt::white)},
        {"transparent", filled(50, 50, Qt::transparent)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QANImageColors::dominantColor(c.image).rgba(),
                  QANImageColors::averageColor(c.image).rgba())
            << c.name;
    }
    EXPECT_EQ(QANImageColors::averageColor(filled(4, 4, QColor(30, 60, 90))).rgb(),
              QColor(30, 60, 90).rgb());
    const QColor deep = QANImageColors::averageColorDeepened(filled(4, 4, QColor(100, 200, 0)));
    EXPECT_NEAR(deep.redF(), 0.7 * 100 / 255, 1e-3);
    EXPECT_NEAR(deep.greenF(), 0.7 * 200 / 255, 1e-3);
}

TEST_F(ImageColorsTest, ABrightDominantColourIsCappedNearTheLumaLimit) {
    const struct {
        const char* name;
        QColor color;
        double hue;
    } cases[] = {
        // Luma about 0.95: darker by 0.25 is still above the cap.
        {"light yellow", QColor(255, 255, 150), 1.0 / 6},
        // Luma 0.3: lighter by 0.15 goes above it.
        {"red", QColor(255, 0, 0), 0},
    };
    for (const auto& c : cases) {
        const QColor dominant = QANImageColors::dominantColor(filled(60, 40, c.color));
        EXPECT_NEAR(QANColorUtils::luma(dominant), QANImageColors::kLumaCap, 0.001 + 1e-4)
            << c.name;
        const QColor rgb = dominant.toRgb();
        EXPECT_NEAR(QANRGB01ToHSL(rgb.redF(), rgb.greenF(), rgb.blueF()).hue, c.hue, 2e-3)
            << c.name;
    }
}

TEST_F(ImageColorsTest, MapsTheDominantHueToThePalette) {
    const struct {
        double hueDegrees;
        int palette;
        const char* expected;
    } cases[] = {
        {350, 0, "#36111A"},  // index 1, 345 degrees
        {0, 0, "#381212"},    // index 0
        {120, 2, "#224A22"},  // index 16, 120 degrees
        {350, 7, "#36111A"},  // an unknown palette is palette 0
    };
    for (const auto& c : cases) {
        double r, g, b;
        QANHSLToRGB01({c.hueDegrees / 360, 0.7, 0.35}, &r, &g, &b);
        const QImage image = filled(20, 20, QColor::fromRgbF(r, g, b));
        const auto mapped = QANImageColors::mappedBackgroundColor(image, c.palette);
        ASSERT_TRUE(mapped);
        EXPECT_EQ(QANColorUtils::hexString(*mapped), c.expected) << c.hueDegrees;
    }
    EXPECT_EQ(QANImageColors::colorPalettes().at(1).size(), 25u);
}

TEST(QANSHA256Hex, DigestsAtMostTheFirstQuarterMebibyte) {
    EXPECT_FALSE(QANSHA256Hex(""));
    EXPECT_EQ(QANSHA256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string quarter(262144, 'x');
    EXPECT_EQ(QANSHA256Hex(quarter + "more"), QANSHA256Hex(quarter));
    EXPECT_NE(QANSHA256Hex(quarter.substr(1) + "y"), QANSHA256Hex(quarter));
}

}  // namespace
