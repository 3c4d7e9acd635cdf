#include "KestromUIKit/QANToastHelper.h"

#include <thread>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <gtest/gtest.h>

#include "qan/ui/animations.h"
#include "qan/ui/rounded_panel.h"
#include "qan/ui/testing/harness.h"

namespace {
namespace t = qan::ui::testing;

QList<qan::ui::RoundedPanel*> toastsIn(QWidget* view) {
    return view->findChildren<qan::ui::RoundedPanel*>(
        QLatin1String(QANToastHelper::kToastObjectName), Qt::FindDirectChildrenOnly);
}

QList<QWidget*> overlays() {
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(QANToastHelper::kOverlayObjectName) && w->isVisible())
            found.push_back(w);
    return found;
}

class Toasts : public ::testing::Test {
  protected:
    Toasts() { view.resize(400, 600); }
    void TearDown() override {
        for (QWidget* overlay : overlays()) overlay->close();
        t::processEvents();
    }
    QWidget view;
};

TEST_F(Toasts, BoxIsPlacedByPositionAndCentredHorizontally) {
    struct Case {
        int64_t position;
        int top;
    } const cases[] = {{0, 80}, {1, 250}, {2, 420}, {3, 0}};
    for (const auto& c : cases) {
        QANToastHelper::showToast(QStringLiteral("提示"), &view, 1.2, c.position, QSizeF(200, 100));
        const auto boxes = toastsIn(&view);
        ASSERT_EQ(boxes.size(), 1) << c.position;
        EXPECT_EQ(boxes.front()->geometry(), QRect(100, c.top, 200, 100)) << c.position;
    }
}

TEST_F(Toasts, LooksLikeADarkRoundedBoxWithWhiteText) {
    QANToastHelper::showToast(QStringLiteral("登录失败"), &view);
    const auto boxes = toastsIn(&view);
    ASSERT_EQ(boxes.size(), 1);
    auto* box = boxes.front();
    EXPECT_EQ(box->geometry(), QRect(100, 320, 200, 200));  // default size, bottom
    EXPECT_DOUBLE_EQ(box->cornerRadius(), 8);
    EXPECT_EQ(box->background(), QColor::fromRgbF(0, 0, 0, 0.8f));
    auto* label = t::findByText<QLabel>(box, QStringLiteral("登录失败"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->font().pixelSize(), 15);
    EXPECT_GE(label->font().weight(), QFont::Bold);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->width(), 198);
    EXPECT_NEAR(label->y() + label->height() / 2.0, 100, 1);  // centred in the box

    t::finishAnimations(&view);
    // Sampled in the rendering of the whole view, where the faded-in box must show.
    const QImage image = t::render(&view);
    const QColor background = t::pixelAt(image, {5, 5});
    const QColor boxOverBackground(qRound(background.red() * 0.2), qRound(background.green() * 0.2),
                                   qRound(background.blue() * 0.2));
    EXPECT_TRUE(t::pixelNear(image, {105, 420}, boxOverBackground, 3));  // box colour at its edge
    EXPECT_TRUE(t::pixelNear(image, {100, 320}, background, 3));         // rounded corner
}

TEST_F(Toasts, FadesInStaysThenFadesOutAndIsRemoved) {
    QANToastHelper::showToast(QStringLiteral("提示"), &view, 3.0, 1, QSizeF(120, 60));
    QPointer<qan::ui::RoundedPanel> box = toastsIn(&view).value(0);
    ASSERT_TRUE(box);
    EXPECT_NEAR(qan::ui::opacityOf(box), 0.0, 0.01);
    t::finishAnimations(&view);
    EXPECT_NEAR(qan::ui::opacityOf(box), 1.0, 0.01);
    EXPECT_EQ(t::fireTimers(box), 1);  // the stay is over
    ASSERT_TRUE(box);
    t::finishAnimations(&view);  // the fade out
    t::processEvents();
    EXPECT_TRUE(box.isNull());
}

TEST_F(Toasts, NewToastReplacesTheEarlierAtOnceAndLongTextsWrapInsideTheBox) {
    QANToastHelper::showToast(QStringLiteral("第一条"), &view);
    QPointer<qan::ui::RoundedPanel> first = toastsIn(&view).value(0);
    const QString longText =
        QStringLiteral("这是一条很长很长的提示文字，它会在固定大小的框里换行显示，而框不会变大");
    QANToastHelper::showToast(longText, &view, 1.2, 1, QSizeF(120, 80));
    const auto boxes = toastsIn(&view);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_NE(boxes.front(), first.data());
    EXPECT_EQ(boxes.front()->size(), QSize(120, 80));
    auto* label = t::findByText<QLabel>(boxes.front(), longText);
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->height(), 80);
    EXPECT_EQ(label->width(), 118);
    t::processEvents();
    EXPECT_TRUE(first.isNull());
}

TEST_F(Toasts, EmptyTextOrMissingViewShowsNothingAndRemovalIsImmediate) {
    QANToastHelper::showToast(QString(), &view);
    QANToastHelper::showToast(QStringLiteral("提示"), nullptr);
    EXPECT_TRUE(toastsIn(&view).isEmpty());
    QANToastHelper::showToast(QStringLiteral("提示"), &view);
    QANToastHelper::removeExistingToastFromView(&view);
    EXPECT_TRUE(toastsIn(&view).isEmpty());
    QANToastHelper::removeExistingToastFromView(nullptr);
}

TEST_F(Toasts, CallFromAnotherThreadIsMovedToTheMainThread) {
    std::thread([this] { QANToastHelper::showToast(QStringLiteral("后台"), &view); }).join();
    EXPECT_TRUE(toastsIn(&view).isEmpty());
    t::processEvents();
    EXPECT_EQ(toastsIn(&view).size(), 1);
}

TEST_F(Toasts, FullScreenOverlayCoversTheScreenIgnoresClicksAndLeavesWithTheToast) {
    QANToastHelper::showFullScreenToast(QStringLiteral("全屏"), 3.0, 0, QSizeF(200, 60));
    auto shown = overlays();
    ASSERT_EQ(shown.size(), 1);
    QPointer<QWidget> overlay = shown.front();
    EXPECT_EQ(overlay->geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_TRUE(overlay->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(overlay->windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_EQ(toastsIn(overlay).size(), 1);
    EXPECT_EQ(toastsIn(overlay).front()->y(), 80);

    QANToastHelper::showFullScreenToast(QStringLiteral("第二个"), 3.0, 0, QSizeF(200, 60));
    EXPECT_EQ(overlays().size(), 2);  // overlays overlap, never replace each other

    t::fireTimers(overlay);
    EXPECT_TRUE(overlay.isNull());
}

TEST_F(Toasts, MainWindowOverlayCoversTheWindowCentred) {
    view.setGeometry(50, 60, 400, 600);
    view.show();
    view.activateWindow();
    t::processEvents();
    QANToastHelper::showToastInMainWindow(QStringLiteral("窗口"), 1.2, QSizeF(100, 40));
    const auto shown = overlays();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.front()->geometry(), view.frameGeometry());
    ASSERT_EQ(toastsIn(shown.front()).size(), 1);
    EXPECT_EQ(toastsIn(shown.front()).front()->y(), (view.frameGeometry().height() - 40) / 2);
}

}  // namespace
