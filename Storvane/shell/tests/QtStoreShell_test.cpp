#include "StorvaneShell/QtStoreShell.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneMainWindow/MainViewController.h"
#include "StorvaneShell/StoreLaunchFlags.h"
#include "StorvaneWeb/StoreWebServices.h"
#include "qan/notify/notification_center.h"
#include "qan/ui/testing/harness.h"

namespace {

namespace t = qan::ui::testing;
using storvane::testing::ShellFixture;

std::optional<int> screenState() {
    auto state = QANSharedAppWindowState::sharedInstance().appStateSnapshotForPackage(
        QtStoreShell::kWindowStatePackage);
    return state ? std::optional<int>(state->screenState()) : std::nullopt;
}

class WindowTest : public ShellFixture {};

TEST_F(WindowTest, MainWindowIsBuiltShownAndTitled) {
    QtStoreShell& s = makeShell();
    EXPECT_FALSE(s.hasMainWindow());
    s.setupMainUI();
    ASSERT_TRUE(s.hasMainWindow());
    EXPECT_TRUE(s.window()->isShownOnScreen());
    EXPECT_EQ(s.window()->windowTitle(), "Qandor");
    EXPECT_FALSE(s.window()->windowIcon().isNull());
    EXPECT_NE(s.window()->menuBar(), nullptr);
    EXPECT_EQ(screenState(), 0);
    EXPECT_TRUE(env.logs.contains(2, "主界面创建完成"));
    EXPECT_EQ(webViewPreloads, 0);
    t::fireTimers(&s);
    EXPECT_EQ(webViewPreloads, 1) << "the web views are warmed up once the window has been up";
}

TEST_F(WindowTest, CloseButtonHidesAndAReopenShowsAgainAsAWarmStart) {
    QtStoreShell& s = makeShell();
    s.setupMainUI();
    s.window()->performClose();
    EXPECT_FALSE(s.window()->isVisible());
    EXPECT_TRUE(exits.empty());

    EXPECT_FALSE(s.applicationShouldHandleReopen(false));
    EXPECT_TRUE(s.window()->isShownOnScreen());
    EXPECT_EQ(QANAppConfig::startType(), 1);
    EXPECT_EQ(QANAppConfig::callSubtype(), 1);
}

TEST_F(WindowTest, CloseButtonQuitsWhenTheSettingSaysSo) {
    setGlobalSetting("closeStoreButtonAction", 1);
    QtStoreShell& s = makeShell();
    s.setupMainUI();
    s.window()->performClose();
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(env.logs.contains(2, "用户选择关闭应用，正在退出..."));
    EXPECT_TRUE(env.logs.contains(2, "[TerminateOrigin] caller=关闭按钮"));
    EXPECT_FALSE(env.publicStore->getBoolForKey(StoreLaunchFlags::kLaunchFlagKey, true));
}

TEST_F(WindowTest, CloseInFullScreenLeavesFullScreenFirst) {
    for (int setting : {0, 1}) {
        SCOPED_TRACE(setting);
        exits.clear();
        setGlobalSetting("closeStoreButtonAction", setting);
        QtStoreShell& s = makeShell();
        s.setupMainUI();
        s.window()->toggleFullScreen();
        EXPECT_EQ(screenState(), 2);
        s.window()->performClose();
        EXPECT_FALSE(s.window()->isFullScreen());
        EXPECT_FALSE(s.window()->isVisible());
        EXPECT_EQ(exits, setting == 1 ? std::vector<int>{0} : std::vector<int>{});
        if (setting == 0) {
            EXPECT_EQ(screenState(), 0);
        }
    }
}

TEST_F(WindowTest, MinimiseAndRestoreAreTheSharedScreenState) {
    QtStoreShell& s = makeShell();
    s.setupMainUI();
    s.window()->performMiniaturize();
    EXPECT_EQ(screenState(), 1);
    s.orderWindowFront();
    EXPECT_EQ(screenState(), 0);
    EXPECT_TRUE(s.window()->isShownOnScreen());
}

TEST_F(WindowTest, AReopenWithTheWindowInFrontIsTheDefaultHandling) {
    QtStoreShell& s = makeShell();
    s.setupMainUI();
    QANAppConfig::setStartType(2, 5);
    EXPECT_TRUE(s.applicationShouldHandleReopen(true));
    EXPECT_EQ(QANAppConfig::startType(), 2);
    EXPECT_TRUE(s.window()->isShownOnScreen());
}

TEST_F(WindowTest, AReopenBeforeLaunchingHasFinishedIsIgnored) {
    finishedLaunching = false;
    QtStoreShell& s = makeShell();
    EXPECT_FALSE(s.applicationShouldHandleReopen(false));
    EXPECT_EQ(loadContentCalls, 0);
    EXPECT_TRUE(env.logs.contains(3, "applicationDidFinishLaunching is false. return."));
}

TEST_F(WindowTest, AFrontRequestInBackgroundModeBecomesRegularAndBuildsTheWindow) {
    QANAppConfig::setIsBackgroundMode(true);
    QtStoreShell& s = makeShell();
    s.setActivationPolicy(StorePresentation::Accessory);
    s.orderWindowFront();
    EXPECT_FALSE(QANAppConfig::isBackgroundMode());
    EXPECT_EQ(s.activationPolicy(), StorePresentation::Regular);
    EXPECT_EQ(StorePresentation::of(::getpid()), StorePresentation::Regular);
    EXPECT_EQ(loadContentCalls, 1);
    EXPECT_EQ(engineFetches, 1);
    ASSERT_TRUE(s.hasMainWindow());
    EXPECT_TRUE(env.logs.contains(2, "handleBackgroundToFront: 应用程序从后台切换回前台"));
    // The second activation after a second; nothing else is pending then.
    EXPECT_GE(t::fireTimers(&s), 1);
    EXPECT_TRUE(s.window()->isShownOnScreen());
}

TEST_F(WindowTest, AnAccessoryShowsNoWindow) {
    QtStoreShell& s = makeShell();
    s.setupMainUI();
    s.setActivationPolicy(StorePresentation::Accessory);
    EXPECT_FALSE(s.window()->isVisible());
    EXPECT_EQ(StorePresentation::of(::getpid()), StorePresentation::Accessory);
    s.activateIgnoringOtherApps();
    EXPECT_FALSE(s.window()->isVisible());
}

TEST_F(WindowTest, KeyWindowRunsTheEnvironmentCheckOnceAndReportsForTheLastChange) {
    QtStoreShell& s = makeShell();
    s.setupMainUI();
    for (int i = 0; i < 3; ++i) s.windowDidBecomeKey();
    EXPECT_EQ(environmentChecks, 1);
    t::fireTimers(&s);
    EXPECT_EQ(reportersMade, 1);
    s.windowDidResignKey();
    s.windowDidBecomeKey();
    t::fireTimers(&s);
    EXPECT_EQ(reportersMade, 1);
    EXPECT_EQ(environmentChecks, 1);
}

TEST_F(WindowTest, NoEnvironmentCheckInBackgroundMode) {
    QANAppConfig::setIsBackgroundMode(true);
    QtStoreShell& s = makeShell();
    s.windowDidBecomeKey();
    EXPECT_EQ(environmentChecks, 0);
}

TEST_F(WindowTest, ResizeKeepsTheResolution) {
    QtStoreShell& s = makeShell();
    s.setupMainUI();
    s.window()->resize(1000, 700);
    t::processEvents();
    EXPECT_EQ(QANAppConfig::resolutionString(), "1000x700");
}

TEST_F(WindowTest, NavigationItemsLoadIntoTheMainWindow) {
    QtStoreShell& s = makeShell();
    EXPECT_FALSE(s.loadNavigationItem("rank", {}));
    s.setupMainUI();
    EXPECT_TRUE(s.loadNavigationItem("detail", {{"package_name", "com.example.game"}}));
    EXPECT_EQ(s.mainViewController()->currentItem()->identifier, "detail");
    EXPECT_FALSE(s.loadNavigationItem("detail", nlohmann::json::object()));
    EXPECT_FALSE(s.loadNavigationItem("nowhere", {}));
}

class TrayTest : public ShellFixture {};

TEST_F(TrayTest, NoTrayItemWithoutATray) {
    QtStoreShell& s = makeShell();
    s.setupStatusItem();
    EXPECT_EQ(s.statusItem(), nullptr);
    EXPECT_TRUE(env.logs.contains(2, "桌面没有系统托盘，不显示菜单栏图标"));
}

TEST_F(TrayTest, TheItemShowsTheWindow) {
    trayAvailable = true;
    QtStoreShell& s = makeShell();
    s.setupStatusItem();
    ASSERT_NE(s.statusItem(), nullptr);
    emit s.statusItem()->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(loadContentCalls, 1);
    EXPECT_EQ(QANAppConfig::callSubtype(), 2);
}

TEST_F(TrayTest, TheHealthAgentsItemTakesPrecedence) {
    trayAvailable = true;
    setGlobalSetting(QtStoreShell::kHealthStatusKey, true);
    QtStoreShell& s = makeShell();
    s.setupStatusItem();
    EXPECT_EQ(s.statusItem(), nullptr);
}

TEST_F(TrayTest, SwitchingTheHealthItemOnLaterRemovesOursForGood) {
    trayAvailable = true;
    QtStoreShell& s = makeShell();
    s.setupStatusItem();
    ASSERT_NE(s.statusItem(), nullptr);

    setGlobalSetting(QtStoreShell::kHealthStatusKey, 1);
    qan::notify::NotificationCenter::defaultCenter().post(
        QtStoreShell::kSettingsChangedLocalNotification, {},
        {{"changedKeys", R"(["showComputerHealthStatusKey"])"}});
    t::fireTimers(&s);
    EXPECT_EQ(s.statusItem(), nullptr);
    EXPECT_TRUE(env.logs.contains(2, "已移除主应用菜单栏图标"));

    setGlobalSetting(QtStoreShell::kHealthStatusKey, 0);
    s.handleSettingsChangedForStatusItem({QtStoreShell::kHealthStatusKey});
    t::fireTimers(&s);
    EXPECT_EQ(s.statusItem(), nullptr);
}

TEST_F(TrayTest, OtherSettingsChangesLeaveTheItem) {
    trayAvailable = true;
    QtStoreShell& s = makeShell();
    s.setupStatusItem();
    setGlobalSetting(QtStoreShell::kHealthStatusKey, true);
    s.handleSettingsChangedForStatusItem({"closeStoreButtonAction"});
    t::fireTimers(&s);
    EXPECT_NE(s.statusItem(), nullptr);
}

}  // namespace
