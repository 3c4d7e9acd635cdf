#include "KestromWindows/QANLoginWindowController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>
#include <QUuid>
#include <nlohmann/json.hpp>

#include "CentreOnScreen.h"
#include "KestromUIKit/QANToastHelper.h"
#include "QANMacLogin/QANMacLogin.h"
#include "WidgetLifetime.h"
#include "WindowsLog.h"
#include "qan/dispatch/main_loop.h"
#include "qan/lifecycle/process_identity.h"

namespace {

constexpr const char* kTag = "LoginWindow";
constexpr const char* kLoginFailToast = "登录失败";
constexpr double kLoginFailToastSeconds = 3;
constexpr int kToastPositionCentre = 1;
constexpr QSize kLoginFailToastSize(300, 56);

std::unique_ptr<QANLoginWindowController>& sharedSlot() {
    static std::unique_ptr<QANLoginWindowController> controller;
    return controller;
}

// The value of `key` in a JSON object text; empty when absent or not text.
std::string infoValue(const std::string& userInfo, const char* key) {
    auto info = nlohmann::json::parse(userInfo, nullptr, false);
    if (!info.is_object()) return {};
    auto found = info.find(key);
    return found != info.end() && found->is_string() ? found->get<std::string>() : std::string();
}

const char* yesNo(bool value) { return value ? "是" : "否"; }

// The first visible main window of the application, else its active window.
QWidget* applicationMainWindow(const QWidget* except) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != except && widget->isVisible() && qobject_cast<QMainWindow*>(widget)) {
            return widget;
        }
    }
    QWidget* active = QApplication::activeWindow();
    return active != except ? active : nullptr;
}

}  // namespace

QANLoginWindowController& QANLoginWindowController::sharedController() {
    auto& controller = sharedSlot();
    if (!controller) controller = std::make_unique<QANLoginWindowController>();
    return *controller;
}

void QANLoginWindowController::resetSharedController() { sharedSlot().reset(); }

QANLoginWindowController::QANLoginWindowController() : QANLoginWindowController(Environment{}) {}

QANLoginWindowController::QANLoginWindowController(Environment environment)
    : environment_(std::move(environment)) {
    if (!environment_.center) {
        environment_.center = &qan::notify::DistributedNotificationCenter::defaultCenter();
    }
    if (!environment_.cache) environment_.cache = &LoginWebViewCache::sharedManager();
    if (!environment_.bundleIdentifier) {
        environment_.bundleIdentifier = [] {
            return qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
        };
    }
    if (!environment_.mainWindow) {
        environment_.mainWindow = [this] { return applicationMainWindow(loginWindow_); };
    }
    if (!environment_.showFullScreenToast) {
        environment_.showFullScreenToast = [](const std::string& text, double duration,
                                              int position, QSize size) {
            QANToastHelper::showFullScreenToast(QString::fromStdString(text), duration, position,
                                                size);
        };
    }
    std::string bundle = environment_.bundleIdentifier();
    KESTROM_WINDOWS_INFO(kTag, "开始初始化登录窗口控制器，进程ID: %@", bundle.c_str());
    loginWindow_ = new QANLoginWindow(*environment_.cache);
    setupDistributedNotifications();
    setupWindowController();
    startObserver();
    if (!windowToken_.active() || !loginToken_.active()) {
        KESTROM_WINDOWS_ERROR(kTag, "登录窗口控制器初始化失败");
        return;
    }
    KESTROM_WINDOWS_INFO(kTag, "登录窗口控制器初始化完成");
}

QANLoginWindowController::~QANLoginWindowController() {
    std::string bundle = environment_.bundleIdentifier();
    KESTROM_WINDOWS_INFO(kTag, "开始销毁登录窗口控制器，进程ID: %@", bundle.c_str());
    windowToken_.reset();
    loginToken_.reset();
    disconnect(willCloseConnection_);
    kestrom::windows::deleteWidgetWhileAppLives(loginWindow_);
}

void QANLoginWindowController::setupDistributedNotifications() {
    windowToken_ = environment_.center->addObserver(
        kLoginWindowNotification, [this](const qan::notify::DistributedNotification& n) {
            handleDistributedNotification(n);
        });
}

void QANLoginWindowController::setupWindowController() {
    observeWindow();
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this,
                &QANLoginWindowController::applicationWillTerminate, Qt::UniqueConnection);
    }
}

void QANLoginWindowController::observeWindow() {
    disconnect(willCloseConnection_);
    willCloseConnection_ = connect(loginWindow_, &QANLoginWindow::willClose, this,
                                   &QANLoginWindowController::windowWillClose);
}

void QANLoginWindowController::startObserver() {
    loginToken_ = environment_.center->addObserver(
        QAN_LOGIN_UPDATE_NOTIFICATION,
        [this](const qan::notify::DistributedNotification& n) { receiveLoginNotification(n); });
}

void QANLoginWindowController::showLoginWindow() {
    std::string bundle = environment_.bundleIdentifier();
    KESTROM_WINDOWS_INFO(kTag, "开始显示登录窗口，当前进程ID: %@", bundle.c_str());
    windowHandle_ = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    nlohmann::json info = {{"action", kLoginWindowShowAction}, {"handle", windowHandle_}};
    std::string error;
    if (!environment_.center->post(kLoginWindowNotification, info.dump(), &error)) {
        KESTROM_WINDOWS_WARN(kTag, "登录窗口通知发送失败: %@", error.c_str());
    }
    showLoginWindowAsIndependent();
}

void QANLoginWindowController::showLoginWindowAsIndependent() {
    KESTROM_WINDOWS_INFO(kTag, "以独立窗口形式显示登录窗口");
    if (loginWindow_->isVisible()) {
        KESTROM_WINDOWS_INFO(kTag, "窗口已可见，将其置于最前");
        centerLoginWindowOverMainWindow();
        loginWindow_->raise();
        loginWindow_->activateWindow();
        return;
    }
    KESTROM_WINDOWS_INFO(kTag, "窗口当前不可见，开始显示窗口");
    loginWindow_->windowWillShow();
    centerLoginWindowOverMainWindow();
    loginWindow_->show();
    loginWindow_->activateWindow();
    loginWindow_->raise();
    KESTROM_WINDOWS_INFO(kTag, "登录窗口已成功显示并置于最前");
}

void QANLoginWindowController::centerLoginWindowOverMainWindow() {
    QWidget* main = getMainWindow();
    if (!main) {
        kestrom::windows::centreOnScreen(loginWindow_);
        return;
    }
    QRect mainFrame = main->geometry();
    QSize own = loginWindow_->size();
    loginWindow_->move(mainFrame.x() + mainFrame.width() / 2 - own.width() / 2,
                       mainFrame.y() + mainFrame.height() / 2 - own.height() / 2);
}

QWidget* QANLoginWindowController::getMainWindow() const { return environment_.mainWindow(); }

void QANLoginWindowController::hideLoginWindow() {
    std::string bundle = environment_.bundleIdentifier();
    KESTROM_WINDOWS_INFO(kTag, "开始隐藏登录窗口，当前进程ID: %@", bundle.c_str());
    if (loginWindow_ && loginWindow_->isVisible()) {
        loginWindow_->hide();
        KESTROM_WINDOWS_INFO(kTag, "登录窗口已隐藏");
        return;
    }
    KESTROM_WINDOWS_INFO(kTag, "窗口已经隐藏，无需操作");
}

void QANLoginWindowController::closeLoginWindow() {
    std::string bundle = environment_.bundleIdentifier();
    KESTROM_WINDOWS_INFO(kTag, "开始关闭登录窗口，当前进程ID: %@", bundle.c_str());
    if (!loginWindow_) {
        KESTROM_WINDOWS_WARN(kTag, "窗口对象不存在，无法关闭");
        return;
    }
    loginWindow_->close();
    KESTROM_WINDOWS_INFO(kTag, "登录窗口已关闭");
    loginWindow_->windowDidClose();
}

bool QANLoginWindowController::isLoginWindowVisible() const {
    return loginWindow_ && loginWindow_->isVisible();
}

void QANLoginWindowController::bringLoginWindowToFront() {
    bool visible = isLoginWindowVisible();
    KESTROM_WINDOWS_INFO(kTag, "尝试将登录窗口置于最前，当前窗口可见状态: %@", yesNo(visible));
    if (!visible) {
        KESTROM_WINDOWS_WARN(kTag, "窗口不可见，无法置于最前");
        return;
    }
    loginWindow_->raise();
    loginWindow_->activateWindow();
    KESTROM_WINDOWS_INFO(kTag, "登录窗口已成功置于最前");
}

void QANLoginWindowController::recreateLoginWindow() {
    bool wasVisible = isLoginWindowVisible();
    KESTROM_WINDOWS_INFO(kTag, "开始重新创建登录窗口，之前可见状态: %@", yesNo(wasVisible));
    closeLoginWindow();
    disconnect(willCloseConnection_);
    if (loginWindow_) loginWindow_->deleteLater();
    loginWindow_ = new QANLoginWindow(*environment_.cache);
    KESTROM_WINDOWS_INFO(kTag, "新登录窗口已创建");
    observeWindow();
    if (wasVisible) {
        KESTROM_WINDOWS_INFO(kTag, "重新显示登录窗口");
        showLoginWindow();
    }
    KESTROM_WINDOWS_INFO(kTag, "登录窗口重新创建完成");
}

void QANLoginWindowController::receiveLoginNotification(
    const qan::notify::DistributedNotification& notification) {
    std::string event = infoValue(notification.userInfo, kLoginNotificationKeyEventName);
    KESTROM_WINDOWS_INFO(kTag, "receiveLoginNotification: %@", event.c_str());
    if (event == kLoginEventLogin) {
        closeLoginWindow();
    } else if (event == kLoginEventLoginFail) {
        environment_.showFullScreenToast(kLoginFailToast, kLoginFailToastSeconds,
                                         kToastPositionCentre, kLoginFailToastSize);
    }
}

void QANLoginWindowController::handleDistributedNotification(
    const qan::notify::DistributedNotification& notification) {
    std::string action = infoValue(notification.userInfo, "action");
    std::string handle = infoValue(notification.userInfo, "handle");
    KESTROM_WINDOWS_INFO(kTag, "收到分布式通知，动作: %@，handle: %@", action.c_str(),
                         handle.c_str());
    if (action != kLoginWindowShowAction) return;
    if (!isLoginWindowVisible()) return;
    if (!windowHandle_.empty() && windowHandle_ == handle) return;
    KESTROM_WINDOWS_INFO(kTag, "检测到其他窗口显示，句柄不同，关闭当前窗口");
    qan::dispatch::mainQueue().async([self = QPointer<QANLoginWindowController>(this)] {
        if (self) self->closeLoginWindow();
    });
}

void QANLoginWindowController::windowWillClose() {
    KESTROM_WINDOWS_INFO(kTag, "登录窗口即将关闭，通知对象: %@", "QANLoginWindow");
    if (loginWindow_) loginWindow_->windowWillClose();
}

void QANLoginWindowController::applicationWillTerminate() {
    std::string bundle = environment_.bundleIdentifier();
    KESTROM_WINDOWS_INFO(kTag, "应用程序即将终止，清理登录窗口资源，进程ID: %@", bundle.c_str());
    closeLoginWindow();
    KESTROM_WINDOWS_INFO(kTag, "登录窗口资源清理完成");
}
