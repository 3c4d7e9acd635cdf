#include "qan/ui/testing/harness.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"

namespace {
namespace t = qan::ui::testing;

TEST(Harness, RendersAtWidgetCoordinatesAndSamplesWithTolerance) {
    QWidget widget;
    widget.resize(40, 20);
    widget.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(10, 200, 30));
    widget.setPalette(palette);
    const QImage image = t::render(&widget);
    EXPECT_EQ(image.size(), QSize(40, 20));
    EXPECT_TRUE(t::pixelNear(image, {39, 19}, QColor(12, 198, 30), 3));
    EXPECT_FALSE(t::pixelNear(image, {39, 19}, QColor(20, 200, 30), 3));
    EXPECT_FALSE(t::pixelNear(image, {40, 0}, QColor(10, 200, 30), 255));  // outside
}

TEST(Harness, FindsWidgetsByTextAndObjectName) {
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    auto* label = new QLabel(QStringLiteral("登录失败"));
    auto* button = new QPushButton(QStringLiteral("确认"));
    button->setObjectName(QStringLiteral("confirm"));
    layout->addWidget(label);
    layout->addWidget(button);
    EXPECT_EQ(t::findByText<QLabel>(&root, QStringLiteral("登录失败")), label);
    EXPECT_EQ(t::findByText<QLabel>(&root, QStringLiteral("确认")), nullptr);
    EXPECT_EQ(t::findByText(&root, QStringLiteral("确认")), button);
    EXPECT_EQ(t::findByObjectName<QPushButton>(&root, QStringLiteral("confirm")), button);
}

TEST(Harness, ClickDeliversAClickAndTimersCanBeFiredWithoutWaiting) {
    QPushButton button(QStringLiteral("确认"));
    button.resize(80, 30);
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    t::click(&button);
    EXPECT_EQ(clicks, 1);

    bool fired = false;
    auto* timer = new QTimer(&button);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [&] { fired = true; });
    timer->start(3600 * 1000);
    EXPECT_EQ(t::fireTimers(&button), 1);
    EXPECT_TRUE(fired);
}

TEST(Harness, SavesAScreenshotAsPng) {
    qan::testsupport::TestRoot root;
    QLabel label(QStringLiteral("截图"));
    label.resize(60, 20);
    const QString path = QString::fromStdString((root.path() / "shots" / "label.png").string());
    ASSERT_TRUE(t::saveScreenshot(&label, path));
    EXPECT_EQ(QImageReader(path).size(), QSize(60, 20));
}

}  // namespace
