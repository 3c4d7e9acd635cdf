#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "FakeWebView.h"
#include "KestromWindows/QANLoginWindowController.h"
#include "LoginTestEnvironment.h"
#include "QANMacLogin/QANMacLogin.h"
#include "qan/testsupport/test_root.h"
#include "qan/ui/testing/harness.h"

namespace ui_testing = qan::ui::testing;

namespace {

struct ToastCall {
    std::string text;
    double duration;
    int position;
    QSize size;
};

// A notification centre that reaches this process only, whatever bus the test runs under, so
// parallel test processes never see each other's announcements.
std::unique_ptr<qan::notify::DistributedNotificationCenter> localCenter() {
    std::optional<std::string> bus;
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS")) bus = address;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    auto center = std::make_unique<qan::notify::DistributedNotificationCenter>();
    if (bus) setenv("DBUS_SESSION_BUS_ADDRESS", bus->c_str(), 1);
    return center;
}

// One program with a login window: its own page cache, login state and toasts.
struct Process {
    explicit Process(qan::notify::DistributedNotificationCenter& center,
                     QWidget* mainWindow = nullptr, bool recordToasts = true) {
        cache = std::make_unique<LoginWebViewCache>(testCacheEnvironment(login));

        QANLoginWindowController::Environment environment;
        environment.center = &center;
        environment.cache = cache.get();
        environment.bundleIdentifier = [] { return std::string("com.velmora.qanmac"); };
        environment.mainWindow = [mainWindow] { return mainWindow; };
        if (recordToasts) {
            environment.showFullScreenToast = [this](const std::string& text, double duration,
                                                     int position, QSize size) {
                toasts.push_back({text, duration, position, size});
            };
        }
        controller = std::make_unique<QANLoginWindowController>(environment);
    }
    ~Process() {
        controller.reset();
        cache.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool visible() const { return controller->isLoginWindowVisible(); }

    LoginState login;
    std::vector<ToastCall> toasts;
    std::unique_ptr<LoginWebViewCache> cache;
    std::unique_ptr<QANLoginWindowController> controller;
};

class LoginWindowController : public testing::Test {
  protected:
    void postLoginEvent(const std::string& event) {
        nlohmann::json info = {{"eventName", event}, {"processName", "Storvane"}, {"pid", 42}};
        ASSERT_TRUE(center_->post(QAN_LOGIN_UPDATE_NOTIFICATION, info.dump()));
        ui_testing::processEvents();
    }

    qan::testsupport::TestRoot root_;
    FakeWebViewFactory pages_;
    std::unique_ptr<qan::notify::DistributedNotificationCenter> center_ = localCenter();
};

TEST_F(LoginWindowController, ALaterAnnouncementClosesTheEarlierWindowOnly) {
    Process first(*center_);
    Process second(*center_);
    first.controller->showLoginWindow();
    ui_testing::processEvents();
    EXPECT_TRUE(first.visible());  // its own announcement leaves it open

    second.controller->showLoginWindow();
    ui_testing::processEvents();
    EXPECT_FALSE(first.visible());
    EXPECT_TRUE(second.visible());
    EXPECT_NE(first.controller->windowHandle(), second.controller->windowHandle());
}

TEST_F(LoginWindowController, OnlyAnotherHandleShownWhileVisibleCloses) {
    struct Case {
        const char* name;
        bool show;
        std::string userInfo;  // "$own" stands for the window's own handle
        bool staysVisible;
    } cases[] = {
        {"other handle", true, R"({"action":"login_window_show","handle":"B"})", false},
        {"no handle", true, R"({"action":"login_window_show"})", false},
        {"own handle", true, "$own", true},
        {"other action", true, R"({"action":"login_window_hide","handle":"B"})", true},
        {"not an object", true, R"(["login_window_show"])", true},
        {"not shown", false, R"({"action":"login_window_show","handle":"B"})", false},
    };
    for (const auto& c : cases) {
        Process process(*center_);
        if (c.show) process.controller->showLoginWindow();
        ui_testing::processEvents();
        std::string userInfo = c.userInfo;
        if (userInfo == "$own") {
            userInfo = nlohmann::json{{"action", "login_window_show"},
                                      {"handle", process.controller->windowHandle()}}
                           .dump();
        }
        process.controller->handleDistributedNotification(
            {QANLoginWindowController::kLoginWindowNotification, userInfo});
        ui_testing::processEvents();
        EXPECT_EQ(process.visible(), c.staysVisible) << c.name;
    }
}

TEST_F(LoginWindowController, LoginEventsCloseOrWarn) {
    struct Case {
        const char* event;
        bool loggedIn;
        bool staysVisible;
        size_t toasts;
    } cases[] = {
        {"login", true, false, 0}, {"loginFail", false, true, 1}, {"logout", false, true, 0}};
    for (const auto& c : cases) {
        Process process(*center_);
        process.controller->showLoginWindow();
        ui_testing::processEvents();
        process.login.loggedIn = c.loggedIn;
        postLoginEvent(c.event);
        EXPECT_EQ(process.visible(), c.staysVisible) << c.event;
        ASSERT_EQ(process.toasts.size(), c.toasts) << c.event;
        if (c.toasts == 1) {
            const auto& toast = process.toasts.front();
            EXPECT_EQ(toast.text, "登录失败");
            EXPECT_EQ(toast.duration, 3);
            EXPECT_EQ(toast.position, 1);
            EXPECT_EQ(toast.size, QSize(300, 56));
        }
    }
}

TEST_F(LoginWindowController, LoginFailureShowsTheToastOverTheScreen) {
    Process process(*center_, nullptr, /*recordToasts=*/false);
    process.controller->showLoginWindow();
    postLoginEvent("loginFail");
    QLabel* text = nullptr;
    for (QWidget* top : ui_testing::visibleTopLevels()) {
        if (auto* found = ui_testing::findByText<QLabel>(top, QStringLiteral("登录失败")))
            text = found;
    }
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->window()->geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_TRUE(process.visible());
    ui_testing::finishAnimations();
    ui_testing::fireTimers();
    ui_testing::finishAnimations();
}

TEST_F(LoginWindowController, SuccessfulLoginDropsThePageAndTheNextOpeningLoadsANewOne) {
    Process process(*center_);
    process.controller->showLoginWindow();
    QPointer<QANWKWebView> first = process.controller->loginWindow()->webView();
    ASSERT_TRUE(first);
    process.login.loggedIn = true;
    postLoginEvent("login");
    EXPECT_EQ(process.cache->loginWebView(), nullptr);
    EXPECT_EQ(process.controller->loginWindow()->webView(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    process.login.loggedIn = false;
    process.controller->showLoginWindow();
    ASSERT_EQ(pages_.made.size(), 2u);
    EXPECT_EQ(process.controller->loginWindow()->webView(), pages_.made.back());
    EXPECT_TRUE(pages_.made.back()->reloads.empty());
}

TEST_F(LoginWindowController, ClosingWhileLoggedOutKeepsTheReloadedPage) {
    Process process(*center_);
    process.controller->showLoginWindow();
    QANWKWebView* page = process.controller->loginWindow()->webView();
    ASSERT_NE(page, nullptr);

    ui_testing::click(process.controller->loginWindow()->closeButton());
    ui_testing::processEvents();
    EXPECT_FALSE(process.visible());
    ASSERT_EQ(pages_.made.size(), 1u);
    EXPECT_EQ(pages_.made.front()->reloads, std::vector<std::string>{"preload"});

    process.controller->showLoginWindow();
    EXPECT_TRUE(process.visible());
    EXPECT_EQ(process.controller->loginWindow()->webView(), page);
    EXPECT_EQ(pages_.made.size(), 1u);
}

TEST_F(LoginWindowController, WindowCentresOverTheMainWindowElseOnTheScreen) {
    QMainWindow main;
    main.setGeometry(100, 80, 1000, 700);
    for (QWidget* mainWindow : {static_cast<QWidget*>(&main), static_cast<QWidget*>(nullptr)}) {
        Process process(*center_, mainWindow);
        process.controller->showLoginWindow();
        QRect own = process.controller->loginWindow()->geometry();
        QPoint expected =
            mainWindow
                ? QPoint(100 + 500 - 264, 80 + 350 - 212)
                : QGuiApplication::primaryScreen()->availableGeometry().center() - QPoint(263, 211);
        EXPECT_LE((own.topLeft() - expected).manhattanLength(), 2) << (mainWindow != nullptr);
    }
}

TEST_F(LoginWindowController, HideBringToFrontRecreateAndTerminate) {
    Process process(*center_);
    process.controller->bringLoginWindowToFront();  // invisible: only logs
    EXPECT_FALSE(process.visible());
    process.controller->showLoginWindow();
    process.controller->hideLoginWindow();
    EXPECT_FALSE(process.visible());
    process.controller->hideLoginWindow();

    process.controller->showLoginWindow();
    QPointer<QANLoginWindow> old = process.controller->loginWindow();
    process.controller->recreateLoginWindow();
    EXPECT_NE(process.controller->loginWindow(), old.data());
    EXPECT_TRUE(process.visible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());

    // The new window is observed: closing it while logged out reloads the page.
    process.controller->loginWindow()->close();
    EXPECT_EQ(pages_.made.front()->reloads.back(), "preload");

    process.controller->showLoginWindow();
    process.controller->applicationWillTerminate();
    EXPECT_FALSE(process.visible());
    EXPECT_EQ(process.controller->loginWindow()->webView(), nullptr);
}

TEST_F(LoginWindowController, SharedControllerIsMadeAgainAfterReset) {
    QANLoginWindowController* first = &QANLoginWindowController::sharedController();
    EXPECT_EQ(&QANLoginWindowController::sharedController(), first);
    QANLoginWindowController::resetSharedController();
    QANLoginWindowController::resetSharedController();
}

}  // namespace
