#include <QAbstractButton>
#include <gtest/gtest.h>

#include "FakeWebView.h"
#include "KestromWindows/QANLoginWindow.h"
#include "LoginTestEnvironment.h"
#include "qan/ui/appearance.h"
#include "qan/ui/testing/harness.h"

namespace ui_testing = qan::ui::testing;

namespace {

const LoginState kLoggedOut;

TEST(LoginWindow, LaysOutPageCloseButtonAndDragStrip) {
    FakeWebViewFactory pages;
    LoginWebViewCache cache(testCacheEnvironment(kLoggedOut));
    QANLoginWindow window(cache);
    window.windowWillShow();
    window.show();

    EXPECT_EQ(window.size(), QSize(528, 424));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    ASSERT_NE(window.webView(), nullptr);
    EXPECT_EQ(window.webView()->geometry(), window.rect());
    ASSERT_NE(window.dragView(), nullptr);
    EXPECT_EQ(window.dragView()->geometry(), QRect(0, 0, 528, 32));
    EXPECT_EQ(window.closeButton()->geometry(), QRect(16, 16, 12, 12));
    EXPECT_TRUE(window.closeButton()->isVisible());
    // Stacking, bottom to top: page, drag strip, close button.
    const auto children = window.children();
    EXPECT_LT(children.indexOf(window.webView()), children.indexOf(window.dragView()));
    EXPECT_LT(children.indexOf(window.dragView()), children.indexOf(window.closeButton()));
    EXPECT_EQ(window.defalutWebViewUrl(),
              QUrl("https://release.example/webview/login?viewVersion=v2"));
    window.close();
}

TEST(LoginWindow, CornersAreRoundedAndTheLookStaysLightOnADarkDesktop) {
    qan::ui::setAppearanceOverride(qan::ui::Appearance::Dark);
    struct Restore {
        ~Restore() { qan::ui::setAppearanceOverride(std::nullopt); }
    } restore;
    FakeWebViewFactory pages;
    LoginWebViewCache cache(testCacheEnvironment(kLoggedOut));
    QANLoginWindow window(cache);
    window.show();
    EXPECT_FALSE(window.mask().contains(QPoint(1, 1)));
    EXPECT_FALSE(window.mask().contains(QPoint(526, 422)));
    EXPECT_TRUE(window.mask().contains(QPoint(16, 1)));
    EXPECT_TRUE(window.mask().contains(QPoint(264, 212)));
    QImage shot = ui_testing::render(&window);
    EXPECT_TRUE(
        ui_testing::pixelNear(shot, {264, 212}, window.palette().color(QPalette::Window), 8));
    EXPECT_GT(window.palette().color(QPalette::Window).lightness(), 200);
    window.close();
}

TEST(LoginWindow, RemoveUIGivesThePageBackToTheCache) {
    FakeWebViewFactory pages;
    LoginWebViewCache cache(testCacheEnvironment(kLoggedOut));
    QANLoginWindow window(cache);
    window.setupUI();
    QANWKWebView* page = window.webView();
    window.setupUI();  // again: the same page, one strip
    EXPECT_EQ(window.webView(), page);
    EXPECT_EQ(window.findChildren<QANWKWebView*>().size(), 1);
    window.removeUI();
    EXPECT_EQ(window.webView(), nullptr);
    EXPECT_EQ(window.dragView(), nullptr);
    EXPECT_EQ(page->parentWidget(), nullptr);
    EXPECT_EQ(cache.loginWebView(), page);
}

}  // namespace
