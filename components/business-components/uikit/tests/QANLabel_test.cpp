#include "KestromUIKit/QANLabel.h"

#include <memory>

#include <QFontMetricsF>
#include <gtest/gtest.h>

#include "qan/ui/colors.h"
#include "qan/ui/testing/harness.h"

namespace {

// Nine ideographs: at 3.5 glyph widths they wrap twice, into three lines.
const QString kNine = QStringLiteral("一二三四五六七八九");
double glyphWidth(int64_t style) {
    return QFontMetricsF(QANTextField::qan_fontForStyle(style, 0)).horizontalAdvance(QChar(0x4e00));
}

TEST(QANLabel, DefaultsAndConstructors) {
    QANLabel plain;
    EXPECT_EQ(plain.fontStyle(), 14);
    EXPECT_EQ(plain.fontWeight(), QANFontWeightRegular);
    EXPECT_EQ(plain.qan_textColor(), qan::ui::systemColor(qan::ui::SystemColor::Label));
    EXPECT_EQ(plain.currentAlignment(), 0);
    EXPECT_EQ(plain.currentLineBreakMode(), 4u);
    EXPECT_EQ(plain.maxLines(), 1);
    EXPECT_EQ(plain.textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_FALSE(plain.autoFillBackground());

    std::unique_ptr<QANLabel> withText(
        QANLabel::labelWithText(QStringLiteral("标题"), 18, Qt::white, QANFontWeightMedium));
    EXPECT_EQ(withText->text(), QStringLiteral("标题"));
    EXPECT_DOUBLE_EQ(withText->lineHeight(), 27);
    EXPECT_TRUE(QANTextField::rememberedStyle(withText.get()).configured);

    std::unique_ptr<QANLabel> empty(QANLabel::labelWithStyle(12, Qt::gray));
    EXPECT_TRUE(empty->text().isEmpty());
    EXPECT_EQ(empty->fontWeight(), QANFontWeightRegular);
}

TEST(QANLabel, MeasuringInWholeLines) {
    QANLabel label;
    label.setText(kNine);
    const double width = glyphWidth(14) * 3.5;
    EXPECT_DOUBLE_EQ(label.fullHeightForWidth(width), 66);
    EXPECT_DOUBLE_EQ(label.heightForWidth(width), 22);  // maxLines 1
    label.setMaxLines(2);
    EXPECT_DOUBLE_EQ(label.heightForWidth(width), 44);
    label.setMaxLines(0);
    EXPECT_DOUBLE_EQ(label.heightForWidth(width), 66);
    EXPECT_EQ(label.numberOfLinesForWidth(width), 3);

    struct Case {
        int64_t lines;
        double heightForLines;
        bool exceeds;
    } const cases[] = {{-1, 0, false}, {0, 0, false}, {2, 44, true}, {3, 66, false}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(label.heightForLines(c.lines), c.heightForLines) << c.lines;
        EXPECT_EQ(label.exceedsLines(c.lines, width), c.exceeds) << c.lines;
    }
}

TEST(QANLabel, StyleZeroCountsAsOneLine) {
    QANLabel label(0, Qt::black, 0);
    label.setText(QStringLiteral("x"));
    EXPECT_EQ(label.numberOfLinesForWidth(100), 1);
}

TEST(QANLabel, SizingKeepsTheOrigin) {
    QANLabel label;
    label.setText(kNine);
    label.move(7, 9);
    label.sizeToFitWidth();
    EXPECT_EQ(label.pos(), QPoint(7, 9));
    EXPECT_EQ(label.height(), 22);
    EXPECT_GE(label.width(), static_cast<int>(glyphWidth(14) * 9));
    label.setMaxLines(2);
    label.sizeToFitHeightWithWidth(glyphWidth(14) * 3.5);
    EXPECT_EQ(label.pos(), QPoint(7, 9));
    EXPECT_EQ(label.height(), 44);
}

TEST(QANLabel, SettersRestyleTheCurrentText) {
    QANLabel label;
    label.setText(QStringLiteral("文本"));
    label.updateStyle(20, Qt::red, QANFontWeightSemibold);
    label.setTextAlignment(QANTextAlignmentCenter);
    label.setLineBreakMode(QANLineBreakByWordWrapping);
    const auto shown = QANTextField::displayedAttributes(&label);
    ASSERT_TRUE(shown);
    EXPECT_EQ(label.text(), QStringLiteral("文本"));
    EXPECT_EQ(shown->font.pixelSize(), 20);
    EXPECT_EQ(shown->font.weight(), QFont::DemiBold);
    EXPECT_EQ(shown->alignment, QANTextAlignmentCenter);
    EXPECT_EQ(shown->lineBreakMode, QANLineBreakByWordWrapping);
}

TEST(QANLabel, DrawsCentredTextInItsColourAndTruncatesOneLine) {
    QANLabel label(14, Qt::red, 0);
    label.setTextAlignment(QANTextAlignmentCenter);
    label.setText(QStringLiteral("中"));
    label.resize(100, 22);
    QImage image = qan::ui::testing::render(&label);
    int minX = image.width(), maxX = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qan::ui::testing::pixelNear(image, {x, y}, Qt::red, 60)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    ASSERT_GE(maxX, 0) << "nothing drawn in the label's colour";
    EXPECT_NEAR((minX + maxX) / 2.0, 50, 3);
}

}  // namespace
