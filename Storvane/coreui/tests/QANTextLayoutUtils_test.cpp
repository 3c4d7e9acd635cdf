#include "StorvaneCoreUI/QANTextLayoutUtils.h"

#include <cmath>

#include <QFont>
#include <gtest/gtest.h>

namespace {

QFont font() {
    QFont f;
    f.setPixelSize(14);
    return f;
}

TEST(QANTextLayoutUtils, Measurement) {
    EXPECT_EQ(QANTextLayoutUtils::widthForFont("", font(), 20), 0);
    EXPECT_EQ(QANTextLayoutUtils::heightForFont("", font(), 100), 0);
    const double one = QANTextLayoutUtils::heightForFont("word", font(), 1000);
    EXPECT_GE(one, QANTextLayoutUtils::lineHeight(font()) - 1);
    const double wide = QANTextLayoutUtils::widthForFont("word word", font(), 20);
    EXPECT_GT(wide, QANTextLayoutUtils::widthForFont("word", font(), 20));
    EXPECT_GT(QANTextLayoutUtils::heightForFont("word word word word", font(), wide / 2), one)
        << "wraps within the width";
}

TEST(QANTextLayoutUtils, Truncation) {
    const QString longText = "The quick brown fox jumps over the lazy dog again and again";
    const double width = 120;
    const struct {
        QString text;
        int lines;
        double width;
        QString expected;  // empty: check the fit instead
    } cases[] = {
        {"short", 2, 400, "short"}, {"short", 1, 400, "short"}, {"anything", 0, 400, ""},
        {"", 2, 400, ""},           {"Wide", 1, 2, "…"},        {longText, 1, width, ""},
        {longText, 2, width, ""},   {longText, 3, width, ""},
    };
    const double line = QANTextLayoutUtils::lineHeight(font());
    for (const auto& c : cases) {
        const QString result =
            QANTextLayoutUtils::stringByTruncatingToMaxLines(c.text, c.lines, font(), c.width);
        if (!c.expected.isEmpty() || c.lines == 0 || c.text.isEmpty()) {
            EXPECT_EQ(result, c.expected) << c.text.toStdString();
            continue;
        }
        EXPECT_TRUE(result.endsWith("…")) << result.toStdString();
        EXPECT_LT(result.size(), c.text.size());
        EXPECT_TRUE(c.text.startsWith(result.chopped(1).trimmed()));
        if (c.lines == 1) {
            EXPECT_LE(QANTextLayoutUtils::widthForFont(result, font(), 20), c.width);
        } else {
            EXPECT_LE(std::floor(QANTextLayoutUtils::heightForFont(result, font(), c.width) / line),
                      c.lines);
        }
    }
}

}  // namespace
