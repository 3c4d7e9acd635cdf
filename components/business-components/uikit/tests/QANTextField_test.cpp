#include "KestromUIKit/QANTextField.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

#include "qan/ui/testing/harness.h"

namespace {

// Whether any pixel of the rendering is close to `color` (the text was drawn in it).
bool drawsIn(QLabel& label, const QColor& color) {
    const QImage image = qan::ui::testing::render(&label);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qan::ui::testing::pixelNear(image, {x, y}, color, 40)) return true;
    return false;
}

TEST(QANTextField, UnconfiguredFieldKeepsItsOwnBehaviour) {
    QLabel label;
    QANTextField::qan_setStringValue(&label, QStringLiteral("普通"));
    EXPECT_EQ(label.text(), QStringLiteral("普通"));
    EXPECT_FALSE(QANTextField::displayedAttributes(&label));
    EXPECT_FALSE(QANTextField::rememberedStyle(&label).configured);
}

TEST(QANTextField, RememberedStyleSurvivesLaterStrings) {
    QLabel label;
    label.resize(200, 30);
    QANTextField::qan_setText(&label, QStringLiteral("登录失败"), 18, Qt::red, QANFontWeightMedium);
    const auto remembered = QANTextField::rememberedStyle(&label);
    EXPECT_TRUE(remembered.configured);
    EXPECT_EQ(remembered.style, 18);
    EXPECT_EQ(remembered.lineBreakMode, QANTextField::kDefaultLineBreakMode);

    // Through the text-field entry and through QLabel's own setter alike.
    for (auto set :
         {+[](QLabel* l) { QANTextField::qan_setStringValue(l, QStringLiteral("重新登录")); },
          +[](QLabel* l) { l->setText(QStringLiteral("再次登录")); }}) {
        set(&label);
        const auto shown = QANTextField::displayedAttributes(&label);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->font.pixelSize(), 18);
        EXPECT_EQ(shown->font.weight(), QFont::Medium);
        EXPECT_EQ(shown->foregroundColor, QColor(Qt::red));
        EXPECT_DOUBLE_EQ(shown->maximumLineHeight, 27);
        EXPECT_TRUE(drawsIn(label, Qt::red));
    }
}

TEST(QANTextField, ApplyShowsWithoutRemembering) {
    QLabel label;
    label.resize(200, 30);
    QANTextField::qan_applyText(&label, QStringLiteral("提示"), 14, Qt::blue, QANFontWeightRegular,
                                QANTextAlignmentCenter, QANLineBreakByWordWrapping);
    ASSERT_TRUE(QANTextField::displayedAttributes(&label));
    EXPECT_EQ(QANTextField::displayedAttributes(&label)->alignment, QANTextAlignmentCenter);
    EXPECT_FALSE(QANTextField::rememberedStyle(&label).configured);
    label.setText(QStringLiteral("其他"));
    EXPECT_FALSE(QANTextField::displayedAttributes(&label));
}

TEST(QANTextField, ApplyStyleReshowsTheCurrentText) {
    QLabel label(QStringLiteral("文本"));
    QANTextField::qan_applyStyle(&label, 20, Qt::green, QANFontWeightSemibold);
    EXPECT_EQ(label.text(), QStringLiteral("文本"));
    EXPECT_EQ(QANTextField::rememberedStyle(&label).style, 20);
    EXPECT_EQ(QANTextField::displayedAttributes(&label)->font.weight(), QFont::DemiBold);
}

TEST(QANTextField, FontForStylePicksByThresholdOfTheWeight) {
    struct Case {
        double weight;
        QFont::Weight expected;
    } const cases[] = {{0.0, QFont::Normal},
                       {0.26, QFont::Medium},
                       {0.3, QFont::DemiBold},
                       {0.5, QFont::DemiBold}};
    for (const auto& c : cases)
        EXPECT_EQ(QANTextField::qan_fontForStyle(14, c.weight).weight(), c.expected) << c.weight;
}

TEST(QANTextField, MeasuredHeightsAreWholeLineHeights) {
    EXPECT_EQ(QANTextField::qan_sizeForText(QString(), 14, 0, 100), QSizeF(0, 0));
    const QString text = QStringLiteral("一二三四五六七八九");
    const double glyph =
        QFontMetricsF(QANTextField::qan_fontForStyle(14, 0)).horizontalAdvance(QChar(0x4e00));
    struct Case {
        double width;
        double height;
    } const cases[] = {{1e9, 22}, {glyph * 5.5, 44}, {glyph * 3.5, 66}};
    for (const auto& c : cases) {
        const QSizeF size = QANTextField::qan_sizeForText(text, 14, 0, c.width);
        EXPECT_DOUBLE_EQ(size.height(), c.height) << c.width;
        EXPECT_LE(size.width(), std::ceil(c.width));
        EXPECT_EQ(size.width(), std::ceil(size.width()));
    }
    EXPECT_DOUBLE_EQ(QANTextField::qan_singleLineHeightForStyle(15), 23);
}

}  // namespace
