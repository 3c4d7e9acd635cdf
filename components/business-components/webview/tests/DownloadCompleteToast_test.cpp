// The download-complete card: place, texts, one card per host, its timer, the appearance and
// its two buttons.

#include <thread>

#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "KestromUIKit/QANLabel.h"
#include "KestromWebView/QANDownloadCompleteToastView.h"
#include "UrlRecorder.h"
#include "qan/ui/appearance.h"
#include "qan/ui/testing/harness.h"

namespace ui_testing = qan::ui::testing;

namespace {

const QUrl kFile = QUrl::fromLocalFile(QStringLiteral("/home/u/下载/安装包.zip"));

class DownloadCompleteToast : public testing::Test {
  protected:
    void SetUp() override {
        host_.resize(800, 600);
        host_.show();
    }
    void TearDown() override {
        qan::ui::setAppearanceOverride(std::nullopt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QList<QANDownloadCompleteToastView*> toasts() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return host_.findChildren<QANDownloadCompleteToastView*>(Qt::FindDirectChildrenOnly);
    }
    QANDownloadCompleteToastView* showOne(const QUrl& url = kFile) {
        QANDownloadCompleteToastView::showInView(&host_, url);
        ui_testing::finishAnimations(&host_);
        auto shown = toasts();
        return shown.size() == 1 ? shown.front() : nullptr;
    }

    QWidget host_;
};

TEST_F(DownloadCompleteToast, SitsInTheTopRightCornerAndNamesTheFileAndFolder) {
    QANDownloadCompleteToastView* toast = showOne();
    ASSERT_NE(toast, nullptr);
    const QRect card(toast->card()->mapTo(&host_, QPoint(0, 0)), toast->card()->size());
    EXPECT_EQ(card.top(), 20);
    EXPECT_EQ(host_.width() - (card.left() + card.width()), 20);
    EXPECT_EQ(card.width(), 360);
    EXPECT_EQ(toast->titleLabel()->text(), QStringLiteral("下载完成"));
    EXPECT_EQ(toast->messageLabel()->text(), QStringLiteral("「安装包.zip」已保存到「下载」"));
    EXPECT_EQ(toast->openButton()->text(), QStringLiteral("打开文件夹"));
    EXPECT_EQ(toast->closeButton()->accessibleName(), QStringLiteral("关闭"));
    EXPECT_EQ(toast->openButton()->height(), 36);
    EXPECT_EQ(card.height(), toast->openButton()->geometry().bottom() + 1 + 16);

    // It keeps its corner when the host grows.
    host_.resize(1000, 700);
    ui_testing::processEvents();
    EXPECT_EQ(toast->card()->mapTo(&host_, QPoint(0, 0)).x(), 1000 - 20 - 360);
}

TEST_F(DownloadCompleteToast, NamesWithoutPathsFallBack) {
    EXPECT_EQ(QANDownloadCompleteToastView::messageForFileURL(QUrl::fromLocalFile("/")),
              QStringLiteral("「download」已保存到「下载」"));
    EXPECT_EQ(QANDownloadCompleteToastView::messageForFileURL(QUrl::fromLocalFile("/a.txt")),
              QStringLiteral("「a.txt」已保存到「下载」"));
}

TEST_F(DownloadCompleteToast, NothingWithoutAHostOrAPath) {
    QANDownloadCompleteToastView::showInView(nullptr, kFile);
    QANDownloadCompleteToastView::showInView(&host_, QUrl());
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(DownloadCompleteToast, ASecondDownloadReplacesTheCardWhichStaysItsFullTime) {
    QANDownloadCompleteToastView* first = showOne();
    ASSERT_NE(first, nullptr);
    QPointer<QANDownloadCompleteToastView> gone(first);
    QANDownloadCompleteToastView* second =
        showOne(QUrl::fromLocalFile(QStringLiteral("/tmp/b.dmg")));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(gone.isNull());
    ASSERT_NE(second->dismissTimer(), nullptr);
    EXPECT_TRUE(second->dismissTimer()->isActive());
    EXPECT_EQ(second->dismissTimer()->interval(), 6000);
    EXPECT_TRUE(second->dismissTimer()->isSingleShot());
}

TEST_F(DownloadCompleteToast, TheTimerTakesTheCardAway) {
    ASSERT_NE(showOne(), nullptr);
    EXPECT_GE(ui_testing::fireTimers(&host_), 1);
    ui_testing::finishAnimations(&host_);
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(DownloadCompleteToast, ShownFromAnotherThreadAppearsOnTheGuiThread) {
    std::thread([this] { QANDownloadCompleteToastView::showInView(&host_, kFile); }).join();
    EXPECT_TRUE(toasts().isEmpty());
    ui_testing::processEvents();
    EXPECT_EQ(toasts().size(), 1);
}

TEST_F(DownloadCompleteToast, SwitchingTheAppearanceRecolours) {
    qan::ui::setAppearanceOverride(qan::ui::Appearance::Light);
    QANDownloadCompleteToastView* toast = showOne();
    ASSERT_NE(toast, nullptr);
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(toast->card()->graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_NEAR(shadow->color().alphaF(), 0.12, 0.01);
    const QString lightButton = toast->openButton()->styleSheet();

    qan::ui::setAppearanceOverride(qan::ui::Appearance::Dark);
    EXPECT_TRUE(toast->isDarkAppearance());
    EXPECT_NEAR(shadow->color().alphaF(), 0.45, 0.01);
    EXPECT_NE(toast->openButton()->styleSheet(), lightButton);
}

TEST_F(DownloadCompleteToast, OpenRevealsTheFileAndCloseJustGoes) {
    UrlRecorder opened(QStringLiteral("file"));
    QANDownloadCompleteToastView* toast = showOne();
    ASSERT_NE(toast, nullptr);
    ui_testing::click(toast->openButton());
    ui_testing::finishAnimations(&host_);
    EXPECT_TRUE(toasts().isEmpty()) << "gone without waiting for the timer";
    // No file manager on the bus: the folder holding the file is opened instead.
    ASSERT_EQ(opened.urls().size(), 1);
    EXPECT_EQ(opened.urls().front(), QUrl::fromLocalFile(QStringLiteral("/home/u/下载")));

    toast = showOne();
    ASSERT_NE(toast, nullptr);
    ui_testing::click(toast->closeButton());
    ui_testing::finishAnimations(&host_);
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_EQ(opened.urls().size(), 1);
}

}  // namespace
