#include "qan/ui/fonts.h"

#include <QFile>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"

namespace {

TEST(Fonts, ViewFontNamesMapToTheInstalledCjkFamilyWithTheirWeight) {
    ASSERT_FALSE(qan::ui::cjkFamily().isEmpty()) << "install fonts-noto-cjk or fonts-wqy-microhei";
    struct Case {
        const char* name;
        QFont::Weight weight;
    } const cases[] = {
        {"PingFangSC-Regular", QFont::Normal},
        {"PingFangSC-Medium", QFont::Medium},
        {"PingFangSC-Semibold", QFont::DemiBold},
        {"MFJianHei", QFont::Normal},
    };
    for (const auto& c : cases) {
        const auto font = qan::ui::fontNamed(c.name, 14);
        ASSERT_TRUE(font) << c.name;
        EXPECT_EQ(font->families().front(), qan::ui::cjkFamily()) << c.name;
        EXPECT_EQ(font->weight(), c.weight) << c.name;
        EXPECT_EQ(font->pixelSize(), 14) << c.name;
    }
}

TEST(Fonts, UnknownNameIsReportedNotGuessed) {
    EXPECT_FALSE(qan::ui::fontNamed("NoSuchFont-Bold", 12));
    EXPECT_FALSE(qan::ui::fontNamed("", 12));
}

TEST(Fonts, ChineseTextRendersWithRealGlyphs) {
    const QFontMetrics metrics(qan::ui::systemFont(14));
    for (QChar c : QStringLiteral("登录失败确认取消"))
        EXPECT_TRUE(metrics.inFont(c)) << int(c.unicode());
}

TEST(Fonts, ViewWeightsMapToTheNearestQtWeight) {
    namespace w = qan::ui::weight;
    struct Case {
        double viewWeight;
        QFont::Weight expected;
    } const cases[] = {
        {w::Regular, QFont::Normal},    {w::Medium, QFont::Medium}, {0.26, QFont::Medium},
        {w::Semibold, QFont::DemiBold}, {w::Bold, QFont::Bold},     {-1.0, QFont::ExtraLight},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qan::ui::qtWeight(c.viewWeight), c.expected) << c.viewWeight;
}

TEST(Fonts, RegisteringAMissingOrBrokenFileFailsWithAReason) {
    qan::testsupport::TestRoot root;
    const QString broken = QString::fromStdString((root.path() / "broken.otf").string());
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a font");
    file.close();
    for (const QString& path : {broken, broken + ".missing"}) {
        QString error;
        EXPECT_TRUE(qan::ui::registerFontFile(path, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
}

}  // namespace
