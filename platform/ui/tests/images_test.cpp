#include "qan/ui/images.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"
#include "qan/ui/colors.h"

namespace {

class Images : public ::testing::Test {
  protected:
    QString file(const char* name, const QByteArray& content) {
        const QString path = QString::fromStdString((root_.path() / name).string());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    qan::testsupport::TestRoot root_;
};

TEST_F(Images, SvgAndRasterFilesLoadAtTheAskedSize) {
    const QString svg = file("red.svg",
                             "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                             "<rect width='10' height='10' fill='#ff0000'/></svg>");
    const QString png = QString::fromStdString((root_.path() / "blue.png").string());
    ASSERT_TRUE(qan::ui::solidImage({4, 4}, Qt::blue).save(png));
    struct Case {
        QString path;
        QSize size;
        QSize expected;
        QColor centre;
    } const cases[] = {
        {svg, {}, {10, 10}, Qt::red},
        {svg, {32, 32}, {32, 32}, Qt::red},
        {png, {}, {4, 4}, Qt::blue},
        {png, {16, 8}, {16, 8}, Qt::blue},
    };
    for (const auto& c : cases) {
        const QPixmap pixmap = qan::ui::loadImage(c.path, c.size);
        ASSERT_FALSE(pixmap.isNull()) << c.path.toStdString();
        EXPECT_EQ(pixmap.size(), c.expected);
        const QImage image = pixmap.toImage();
        EXPECT_TRUE(qan::ui::colorsClose(image.pixelColor(image.rect().center()), c.centre, 2));
    }
}

TEST_F(Images, MissingOrBrokenFilesGiveANullImage) {
    for (const QString& path : {file("broken.png", "not a png"), file("broken.svg", "<svg"),
                                QString::fromStdString((root_.path() / "missing.png").string())}) {
        EXPECT_TRUE(qan::ui::loadImage(path).isNull()) << path.toStdString();
        EXPECT_TRUE(qan::ui::loadIcon(path).isNull()) << path.toStdString();
    }
}

TEST_F(Images, RoundedCornersAreTransparentAndTintKeepsAlpha) {
    const QImage rounded =
        qan::ui::roundedCorners(qan::ui::solidImage({40, 40}, Qt::green), 10).toImage();
    EXPECT_EQ(rounded.pixelColor(0, 0).alpha(), 0);
    EXPECT_TRUE(qan::ui::colorsClose(rounded.pixelColor(20, 20), Qt::green, 1));

    QPixmap half(2, 1);
    half.fill(Qt::transparent);
    QImage base = half.toImage();
    base.setPixelColor(0, 0, Qt::black);
    const QImage tinted = qan::ui::tinted(QPixmap::fromImage(base), Qt::white).toImage();
    EXPECT_TRUE(qan::ui::colorsClose(tinted.pixelColor(0, 0), Qt::white, 1));
    EXPECT_EQ(tinted.pixelColor(1, 0).alpha(), 0);
}

}  // namespace
