#pragma once
// Shows, hides and closes the login window of this process, and keeps at most one login
// window visible across all of the product's processes.
//
//   QANLoginWindowController::sharedController().showLoginWindow();
//   ...
//   QANLoginWindowController::sharedController().closeLoginWindow();
//
// Showing announces a new handle with the distributed notification
// "com.velmora.qanmac.login.window.notification"; a process whose window is visible closes it
// when another handle is announced. The login service's "login" event closes the window and
// "loginFail" shows the toast "登录失败". Everything runs on the GUI thread; observers are
// delivered on the main queue, which must be bound to the Qt event loop.

#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QSize>

#include "KestromWindows/LoginWebViewCache.h"
#include "KestromWindows/QANLoginWindow.h"
#include "qan/notify/distributed_notification_center.h"
#include "qan/notify/observer_token.h"

class QANLoginWindowController : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* kLoginWindowNotification =
        "com.velmora.qanmac.login.window.notification";
    static constexpr const char* kLoginWindowShowAction = "login_window_show";
    static constexpr const char* kLoginNotificationKeyEventName = "eventName";
    static constexpr const char* kLoginEventLogin = "login";
    static constexpr const char* kLoginEventLoginFail = "loginFail";

    using ToastPresenter =
        std::function<void(const std::string& text, double duration, int position, QSize size)>;

    // What the controller stands on; empty members take the process's real ones.
    struct Environment {
        qan::notify::DistributedNotificationCenter* center = nullptr;
        LoginWebViewCache* cache = nullptr;
        std::function<std::string()> bundleIdentifier;
        // The application's main window, or null.
        std::function<QWidget*()> mainWindow;
        ToastPresenter showFullScreenToast;
    };

    static QANLoginWindowController& sharedController();
    // Drops the shared controller; the next sharedController() makes a new one.
    static void resetSharedController();

    QANLoginWindowController();
    explicit QANLoginWindowController(Environment environment);
    ~QANLoginWindowController() override;

    QANLoginWindow* loginWindow() const { return loginWindow_; }
    const std::string& windowHandle() const { return windowHandle_; }

    void showLoginWindow();
    void showLoginWindowAsIndependent();
    void centerLoginWindowOverMainWindow();
    QWidget* getMainWindow() const;
    void hideLoginWindow();
    void closeLoginWindow();
    bool isLoginWindowVisible() const;
    void bringLoginWindowToFront();
    void recreateLoginWindow();

    void receiveLoginNotification(const qan::notify::DistributedNotification& notification);
    void handleDistributedNotification(const qan::notify::DistributedNotification& notification);
    void windowWillClose();
    void applicationWillTerminate();

  private:
    void setupDistributedNotifications();
    void setupWindowController();
    void startObserver();
    void observeWindow();

    Environment environment_;
    QANLoginWindow* loginWindow_ = nullptr;  // owned
    std::string windowHandle_;
    qan::notify::ObserverToken windowToken_;
    qan::notify::ObserverToken loginToken_;
    QMetaObject::Connection willCloseConnection_;
};
