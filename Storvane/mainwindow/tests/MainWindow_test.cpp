#include "StorvaneMainWindow/MainWindow.h"

#include <string>
#include <vector>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "StorvaneCore/LaunchMonitor.h"
#include "StorvaneMainWindow/MainUIConfig.h"
#include "StorvaneMainWindow/MainViewController.h"
#include "qan/ui/testing/harness.h"

namespace {

namespace t = qan::ui::testing;

class RecordingDelegate : public MainWindowDelegate {
  public:
    bool windowShouldClose() override {
        events.push_back("shouldClose");
        return allowClose;
    }
    void windowWillClose() override { events.push_back("willClose"); }
    void windowDidEnterFullScreen() override { events.push_back("enterFullScreen"); }
    void windowDidExitFullScreen() override { events.push_back("exitFullScreen"); }
    void windowDidMiniaturize() override { events.push_back("miniaturize"); }
    void windowDidDeminiaturize() override { events.push_back("deminiaturize"); }
    QSize windowWillResize(QSize proposed) override {
        proposedSizes.push_back(proposed);
        return proposed;
    }
    void windowDidBecomeKey() override { events.push_back("becomeKey"); }
    void windowDidResignKey() override { events.push_back("resignKey"); }

    bool allowClose = false;
    std::vector<std::string> events;
    std::vector<QSize> proposedSizes;
};

class MainWindowTest : public ::testing::Test {
  protected:
    MainWindowTest() {
        window.setWindowDelegate(&delegate);
        window.setContentViewController(&controller);
        window.setGeometry(MainUIConfig::adaptedNSRectForCurrentScreen());
    }
    ~MainWindowTest() override { window.setWindowDelegate(nullptr); }

    RecordingDelegate delegate;
    MainViewController controller;
    MainWindow window;
};

TEST_F(MainWindowTest, CloseRequestIsRefusedUnlessTheDelegateAllowsIt) {
    window.show();
    window.performClose();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"shouldClose"}));

    delegate.allowClose = true;
    window.performClose();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, TerminationClosesAfterTellingTheDelegateOnce) {
    window.show();
    window.closeForTermination();
    window.closeForTermination();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"willClose"}));
}

TEST_F(MainWindowTest, FullScreenAndMinimiseReachTheDelegate) {
    window.show();
    window.toggleFullScreen();
    EXPECT_TRUE(window.isFullScreen());
    window.toggleFullScreen();
    EXPECT_FALSE(window.isFullScreen());
    window.performMiniaturize();
    EXPECT_FALSE(window.isShownOnScreen());
    window.makeKeyAndOrderFront();
    EXPECT_TRUE(window.isShownOnScreen());
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"enterFullScreen", "exitFullScreen",
                                                         "miniaturize", "deminiaturize"}));
}

TEST_F(MainWindowTest, ResizeTellsTheProposedSize) {
    window.show();
    t::processEvents();
    delegate.proposedSizes.clear();
    window.resize(900, 640);
    t::processEvents();
    ASSERT_FALSE(delegate.proposedSizes.empty());
    EXPECT_EQ(delegate.proposedSizes.back(), QSize(900, 640));
}

TEST_F(MainWindowTest, BecomingTheActiveWindowIsToldOnce) {
    window.show();
    window.activateWindow();
    t::processEvents();
    QWidget other;
    other.show();
    other.activateWindow();
    t::processEvents();
    window.activateWindow();
    t::processEvents();
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"becomeKey", "resignKey", "becomeKey"}));
}

TEST_F(MainWindowTest, FirstFrameFitsTheScreenAndIsCentred) {
    const QRect area = MainUIConfig::currentScreenArea();
    const QRect frame = MainUIConfig::adaptedNSRectForCurrentScreen();
    const QSize min = MainUIConfig::adaptedMinSizeForCurrentScreen();
    EXPECT_TRUE(area.contains(frame));
    EXPECT_EQ(frame.center(), area.center());
    EXPECT_GE(frame.width(), min.width());
    EXPECT_GE(frame.height(), min.height());
    EXPECT_LE(min.width(), MainUIConfig::kPreferredMinSize.width());
}

TEST_F(MainWindowTest, ShowsThePlaceholderOfTheLoadedPage) {
    window.show();
    auto* pages = t::findByObjectName<QStackedWidget>(&window, "pages");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->currentWidget()->objectName(), "page:discovery");

    auto item = QANMainNavigationItem::itemForMainNavigationIdentifier(
        "detail", {{"package_name", "com.example.game"}});
    ASSERT_TRUE(item);
    controller.loadNavigationItem(*item, true);
    EXPECT_EQ(pages->currentWidget()->objectName(), "page:detail");
    EXPECT_NE(t::findByText<QLabel>(pages->currentWidget(), "应用详情"), nullptr);
    EXPECT_NE(t::findByText<QLabel>(pages->currentWidget(), "package_name: com.example.game"),
              nullptr);

    t::click(t::findByObjectName<QWidget>(&window, "nav:rank"));
    EXPECT_EQ(controller.currentItem()->identifier, "rank");
    EXPECT_EQ(pages->currentWidget()->objectName(), "page:rank");
}

TEST_F(MainWindowTest, DrawingTheContentMarksTheRenderStage) {
    storvane::testing::StoreTestEnvironment env;
    LaunchMonitor::resetSharedMonitor();
    LaunchMonitor::sharedMonitor().markStage(LaunchMonitor::kWillFinishLaunching);
    ASSERT_TRUE(LaunchMonitor::sharedMonitor().isMonitoring());
    window.show();
    t::render(&window);
    EXPECT_GE(LaunchMonitor::sharedMonitor().getStageDuration(LaunchMonitor::kMainWindowWillDraw),
              0);
    LaunchMonitor::resetSharedMonitor();
}

}  // namespace
