#include "StorvaneShell/QtStoreShell.h"

#include <algorithm>

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>
#include <nlohmann/json.hpp>

#include "AppName.h"
#include "KestromBase/ExeEngineInfoCenter.h"
#include "KestromEnv/QANSettingsImpl.h"
#include "KestromWindows/LoginWebViewCache.h"
#include "StoreLog.h"
#include "StorvaneApp/AppDelegate.h"
#include "StorvaneCore/LaunchMonitor.h"
#include "StorvaneCore/QANAppActiveRepoter.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneDebug/DebugPanel.h"
#include "StorvaneEngine/EngineModule.h"
#include "StorvaneEngine/EngineWindows.h"
#include "StorvaneMainWindow/MainUIConfig.h"
#include "StorvaneMainWindow/MainViewController.h"
#include "StorvaneMainWindow/TopBarWindows.h"
#include "StorvanePackages/QANApkPackage.h"
#include "StorvanePackages/QANApkStateManager.h"
#include "StorvaneShell/DockUtils.h"
#include "StorvaneShell/QANDistributedNotificationManager.h"
#include "StorvaneShell/QANStatusBarLaunchAligner.h"
#include "StorvaneShell/QANStoreSettingsRuntimeAdapter.h"
#include "StorvaneShell/QANUpdatePopupManager.h"
#include "StorvaneShell/StoreAppIcon.h"
#include "StorvaneShell/StoreMenu.h"
#include "StorvaneUpdates/UpdateServices.h"
#include "StorvaneWeb/StoreWebServices.h"
#include "qan/notify/distributed_notification_center.h"
#include "qan/notify/notification_center.h"
#include "qan/ui/appearance.h"
#include "qan/ui/colors.h"
#include "qan/ui/images.h"

namespace {

constexpr const char* kTag = "AppDelegate";
// "Main/BGColor" of the dark appearance.
constexpr uint32_t kWindowBackground = 0x1B1C1F;

QtStoreShell* gCurrent = nullptr;

const char* yesNo(bool value) { return value ? "1" : "0"; }

std::vector<std::string> changedKeysOf(const std::string& jsonText) {
    std::vector<std::string> keys;
    nlohmann::json parsed = nlohmann::json::parse(jsonText, nullptr, false);
    if (parsed.is_object()) parsed = parsed.value("changedKeys", nlohmann::json());
    if (!parsed.is_array()) return keys;
    for (const auto& key : parsed) {
        if (key.is_string()) keys.push_back(key.get<std::string>());
    }
    return keys;
}

// What the IPC start-up asks the engines once connected, outside background mode.
void fetchInstalledAppsFromEngines() {
    if (ExeEngineInfoCenter::sharedInstance().isPackageRunning()) {
        STORE_LOG_INFO(kTag, "Wine引擎正在运行，跳过fetchEngineInstalledApps");
    } else {
        fetchEngineInstalledApps();
    }
    fetchWineInstalledApps();
}

}  // namespace

QtStoreShell::QtStoreShell() : QtStoreShell(Environment{}) {}

QtStoreShell::QtStoreShell(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    if (!env_.hasFinishedLaunching) {
        env_.hasFinishedLaunching = [] {
            AppDelegate* delegate = AppDelegate::current();
            return delegate && delegate->isApplicationDidFinishLaunching();
        };
    }
    if (!env_.loadContent) {
        env_.loadContent = [this] {
            if (AppDelegate* delegate = AppDelegate::current()) {
                delegate->loadContent();
            } else {
                setupMainUI();
            }
        };
    }
    if (!env_.performHardEnvironmentCheck) {
        env_.performHardEnvironmentCheck = [] {
            if (AppDelegate* delegate = AppDelegate::current())
                delegate->performHardEnvironmentCheck();
        };
    }
    if (!env_.fetchInstalledAppsFromEngines) {
        env_.fetchInstalledAppsFromEngines = &fetchInstalledAppsFromEngines;
    }
    if (!env_.preloadWebViews) {
        env_.preloadWebViews = [] {
            LoginWebViewCache::sharedManager().preloadWebView();
            WebViewCacheManager::sharedManager().preloadWebViews();
            QANSteamLoginWindowController::sharedController().preloadSteamLoginWebView();
        };
    }
    if (!env_.trayAvailable) env_.trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
    if (!env_.makeActiveReporter) {
        env_.makeActiveReporter = [] { return std::make_unique<QANAppActiveRepoter>(); };
    }
    StoreTermination::Environment termination = env_.termination;
    termination.willTerminate = [this, alsoWillTerminate = std::move(termination.willTerminate)] {
        if (window_) window_->closeForTermination();
        removeStatusItem();
        if (alsoWillTerminate) alsoWillTerminate();
    };
    termination_ = new StoreTermination(std::move(termination), this);
    launchFlags_ = new StoreLaunchFlags(env_.launchFlags, this);
    menu_ = std::make_unique<StoreMenu>(*this);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(
            app, &QGuiApplication::applicationStateChanged, this,
            [this, previous = app->applicationState()](Qt::ApplicationState state) mutable {
                if (state == Qt::ApplicationActive && previous != Qt::ApplicationActive) {
                    applicationDidBecomeActive();
                } else if (previous == Qt::ApplicationActive && state != Qt::ApplicationActive) {
                    applicationWillResignActive();
                }
                previous = state;
            });
    }
    gCurrent = this;
}

QtStoreShell::~QtStoreShell() {
    if (gCurrent == this) gCurrent = nullptr;
    if (window_) {
        window_->setWindowDelegate(nullptr);
        delete window_.data();
    }
}

QtStoreShell* QtStoreShell::current() { return gCurrent; }

StorePresentation::Policy QtStoreShell::activationPolicy() const {
    return StorePresentation::current().value_or(StorePresentation::Regular);
}

void QtStoreShell::setActivationPolicy(StorePresentation::Policy policy) {
    StorePresentation::record(policy);
    if (policy != StorePresentation::Regular && window_) window_->hide();
}

void QtStoreShell::activateIgnoringOtherApps() {
    if (activationPolicy() != StorePresentation::Regular || !window_) return;
    window_->makeKeyAndOrderFront();
}

void QtStoreShell::updateAppearance() { qan::ui::setAppearanceOverride(qan::ui::Appearance::Dark); }

void QtStoreShell::setupMainUI() {
    if (window_) return;
    window_ = new MainWindow();
    window_->setWindowTitle(QString::fromStdString(storeAppName()));
    window_->setWindowIcon(StoreAppIcon::applicationIcon());
    mainViewController_ = new MainViewController(this);
    window_->setContentViewController(mainViewController_);
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, qan::ui::hexColor(kWindowBackground));
    for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(text, qan::ui::white(1, 0.85));
    window_->setPalette(palette);
    window_->setWindowDelegate(this);

    window_->setMinimumSize(MainUIConfig::adaptedMinSizeForCurrentScreen());
    window_->setGeometry(MainUIConfig::adaptedNSRectForCurrentScreen());

    window_->makeKeyAndOrderFront();
    activateIgnoringOtherApps();
    setScreenState(QANSharedAppWindowState::kNormal);

    menu_->setupMenu();
    setupDebugView();
    performAfterDelay(kWebViewPreloadDelay, [this] { preloadWebViews(); });
    STORE_LOG_INFO(kTag, "主界面创建完成");
}

void QtStoreShell::preloadWebViews() { env_.preloadWebViews(); }

void QtStoreShell::setupDebugView() {
    DebugOverlayUIManager::sharedManager().setWindow(window_);
    DebugOverlayUIManager::sharedManager().showDebugView();
}

void QtStoreShell::setScreenState(int state) {
    QANSharedAppWindowState::sharedInstance().setScreenState(state, kWindowStatePackage);
}

void QtStoreShell::orderWindowFront() {
    STORE_LOG_INFO(kTag, "orderWindowFront");
    if (QANAppConfig::isBackgroundMode()) {
        STORE_LOG_INFO(kTag, "应用当前为：后台模式，需要拉回前台");
        didSwitchActivationPolicyToRegular_ = true;
        handleBackgroundToFront();
        if (env_.fetchInstalledAppsFromEngines) env_.fetchInstalledAppsFromEngines();
    }
    if (!window_) {
        env_.loadContent();
        return;
    }
    window_->makeKeyAndOrderFront();
}

void QtStoreShell::showWindow() {
    QANAppConfig::setStartType(1, 2);
    activateIgnoringOtherApps();
    orderWindowFront();
}

void QtStoreShell::hideWindow() {
    if (window_) window_->hide();
    LaunchMonitor::sharedMonitor().stopMonitoringWithReason("window_hide");
}

void QtStoreShell::handleBackgroundToFront() {
    STORE_LOG_INFO(kTag, "handleBackgroundToFront: isBackaground:%d policy:%d",
                   QANAppConfig::isBackgroundMode() ? 1 : 0, static_cast<int>(activationPolicy()));
    QANAppConfig::setIsBackgroundMode(false);
    QANSettingsImpl::sharedInstance().resumeVitraneAfterStoreBecameVisible();
    QANApkPackage::shared().flushPendingUninstallsIfNeeded();
    if (activationPolicy() == StorePresentation::Regular) {
        STORE_LOG_INFO(kTag, "handleBackgroundToFront: 应用程序已经是常规前台模式，无需再次转换。");
        return;
    }
    setActivationPolicy(StorePresentation::Regular);
    performAfterDelay(std::chrono::milliseconds(0), [this] { activateIgnoringOtherApps(); });
    performAfterDelay(kSecondActivationDelay, [this] {
        activateIgnoringOtherApps();
        repairMenuBarAfterPolicySwitch();
    });
    STORE_LOG_INFO(kTag, "handleBackgroundToFront: 应用程序从后台切换回前台");
}

void QtStoreShell::repairMenuBarAfterPolicySwitch() {
    // The window's own menu bar is rebuilt with the window; no system menu can be left stale
    // by the switch, so only the request is consumed.
    didSwitchActivationPolicyToRegular_ = false;
}

bool QtStoreShell::applicationShouldHandleReopen(bool hasVisibleWindows) {
    STORE_LOG_INFO(kTag, "applicationShouldHandleReopen: %d isBackgroundMode:%d startType:%@",
                   hasVisibleWindows ? 1 : 0, QANAppConfig::isBackgroundMode() ? 1 : 0,
                   QANAppConfig::startTypeLabel(QANAppConfig::startType()).c_str());
    if (!env_.hasFinishedLaunching || !env_.hasFinishedLaunching()) {
        STORE_LOG_WARN(kTag, "applicationDidFinishLaunching is false. return.");
        return false;
    }
    if (!QANAppConfig::isBackgroundMode() && hasVisibleWindows && window_ &&
        window_->isShownOnScreen()) {
        window_->makeKeyAndOrderFront();
        return true;
    }
    QANAppConfig::setStartType(1, 1);
    orderWindowFront();
    return false;
}

void QtStoreShell::alignStatusBarOnLaunch() { QANStatusBarLaunchAligner::alignOnLaunch(); }

bool QtStoreShell::loadNavigationItem(const std::string& pageIdentifier,
                                      const nlohmann::json& extras) {
    std::optional<QANMainNavigationItem> item =
        QANMainNavigationItem::itemForMainNavigationIdentifier(pageIdentifier, extras);
    if (!item || !mainViewController_) return false;
    mainViewController_->loadNavigationItem(*item, true);
    return true;
}

bool QtStoreShell::isLiteMode() const { return MainUIConfig::isLiteMode(); }

void QtStoreShell::handleTopBarWindowRoute(const std::string& module, const std::string& command,
                                           const nlohmann::json& parameters) {
    const bool show = command == "show";
    if (module == "messageBox") {
        auto& controller = MessageBoxWindowController::sharedController();
        show ? controller.showMessageBoxWindow() : controller.closeMessageBoxWindow();
    } else if (module == "feedBack") {
        auto& controller = QANFeedBackWindowController::sharedController();
        show ? controller.showFeedBackWindowWithParams(parameters)
             : controller.closeFeedBackWindow();
    } else {
        STORE_LOG_WARN(kTag, "未知的顶栏窗口路由 %@/%@", module.c_str(), command.c_str());
    }
}

std::shared_ptr<QANSettingsRuntimeDelegate> QtStoreShell::settingsRuntimeAdapter() {
    return QANStoreSettingsRuntimeAdapter::sharedInstance();
}

void QtStoreShell::refreshDockIconIfVersionSwitched() {
    DockUtils::refreshDockIconIfVersionSwitched();
}

void QtStoreShell::sdkBundleDidSetUp() {
    QANStatusBarLaunchAligner::watchHealthUpgradeRelaunch();
    launchFlags_->recordLaunchFlag();
}

void QtStoreShell::handleAppWillCrash() { launchFlags_->handleAppWillCrashNotification(); }

void QtStoreShell::handleProductNotification(const std::string& userInfo) {
    QANDistributedNotificationManager::sharedManager().handleDistributedNotification(
        {kProductNotification, userInfo});
}

void QtStoreShell::terminate(const std::string& origin) { termination_->terminate(origin); }

void QtStoreShell::applicationDidBecomeActive() {
    STORE_LOG_INFO(kTag, "应用已进入前台");
    std::string error;
    if (!qan::notify::DistributedNotificationCenter::defaultCenter().post(
            kProductNotification, R"({"market_main_window_shown":true})", &error)) {
        STORE_LOG_WARN(kTag, "前台通知发送失败: %@", error.c_str());
    }
    QANBookingManager::sharedManager().bootstrapFromRemote();
}

void QtStoreShell::applicationWillResignActive() {
    STORE_LOG_INFO(kTag, "applicationWillResignActive -- start, startType:%@",
                   QANAppConfig::startTypeLabel(QANAppConfig::startType()).c_str());
    QANApkStateManager::sharedManager().persistAllToDatabase();
    STORE_LOG_INFO(kTag, "applicationWillResignActive -- end");
}

bool QtStoreShell::readShowComputerHealthStatusPreference() {
    return QANSettingsImpl::sharedInstance().showComputerHealthStatus();
}

void QtStoreShell::setupStatusItem() {
    if (readShowComputerHealthStatusPreference()) return;
    if (!settingsChanged_.active()) {
        settingsChanged_ = qan::notify::DistributedNotificationCenter::defaultCenter().addObserver(
            kSettingsChangedNotification, [this](const qan::notify::DistributedNotification& n) {
                handleSettingsChangedForStatusItem(changedKeysOf(n.userInfo));
            });
        settingsChangedLocal_ = qan::notify::NotificationCenter::defaultCenter().addObserver(
            kSettingsChangedLocalNotification, [this](const qan::notify::Notification& n) {
                auto it = n.userInfo.find("changedKeys");
                if (it != n.userInfo.end())
                    handleSettingsChangedForStatusItem(changedKeysOf(it->second));
            });
    }
    if (statusItem_) return;
    if (!env_.trayAvailable()) {
        STORE_LOG_INFO(kTag, "桌面没有系统托盘，不显示菜单栏图标");
        return;
    }
    statusItem_ = new QSystemTrayIcon(StoreAppIcon::statusIcon(), this);
    statusItem_->setToolTip(QString::fromStdString(storeAppName()));
    connect(statusItem_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    showWindow();
            });
    statusItem_->show();
}

void QtStoreShell::handleSettingsChangedForStatusItem(const std::vector<std::string>& changedKeys) {
    if (std::find(changedKeys.begin(), changedKeys.end(), kHealthStatusKey) == changedKeys.end())
        return;
    const bool on = readShowComputerHealthStatusPreference();
    if (lastHandledHealthStatusOn_ && *lastHandledHealthStatusOn_ == on) return;
    lastHandledHealthStatusOn_ = on;
    STORE_LOG_INFO(kTag, "收到 showComputerHealthStatusKey 变更通知 isOn=%@", yesNo(on));
    if (on) {
        performAfterDelay(std::chrono::milliseconds(0), [this] { removeStatusItem(); });
    }
}

void QtStoreShell::removeStatusItem() {
    if (!statusItem_) return;
    statusItem_->hide();
    delete statusItem_;
    statusItem_ = nullptr;
    STORE_LOG_INFO(kTag, "已移除主应用菜单栏图标");
}

bool QtStoreShell::windowShouldClose() {
    STORE_LOG_INFO(kTag, "windowShouldClose");
    if (window_ && window_->isFullScreen()) {
        // Set first: leaving full screen reports back at once.
        shouldHideAfterFullScreen_ = true;
        window_->setWindowState(window_->windowState() & ~Qt::WindowFullScreen);
        return false;
    }
    if (QANSettingsImpl::sharedInstance().globalCloseButtonAction() != 0) {
        STORE_LOG_INFO(kTag, "用户选择关闭应用，正在退出...");
        termination_->terminate("关闭按钮（关闭设置为退出）");
        return false;
    }
    hideWindow();
    return false;
}

void QtStoreShell::windowDidExitFullScreen() {
    STORE_LOG_INFO(kTag, "windowDidExitFullScreen");
    setScreenState(QANSharedAppWindowState::kNormal);
    if (shouldHideAfterFullScreen_) {
        shouldHideAfterFullScreen_ = false;
        hideWindow();
        if (QANSettingsImpl::sharedInstance().globalCloseButtonAction() == 1) {
            STORE_LOG_INFO(kTag, "全屏已退出，用户选择关闭应用，正在退出...");
            termination_->terminate("关闭按钮（全屏退出后，关闭设置为退出）");
        }
    }
}

void QtStoreShell::windowDidEnterFullScreen() {
    setScreenState(QANSharedAppWindowState::kFullScreen);
}

void QtStoreShell::windowDidMiniaturize() { setScreenState(QANSharedAppWindowState::kMinimised); }

void QtStoreShell::windowDidDeminiaturize() { setScreenState(QANSharedAppWindowState::kNormal); }

void QtStoreShell::windowWillClose() {
    STORE_LOG_INFO(kTag, "windowWillClose");
    QANSharedAppWindowState::sharedInstance().removeStateForPackage(kWindowStatePackage);
    if (appActiveReporter_) appActiveReporter_->stopActiveReport();
}

QSize QtStoreShell::windowWillResize(QSize proposed) {
    const std::string text =
        "{" + std::to_string(proposed.width()) + ", " + std::to_string(proposed.height()) + "}";
    STORE_LOG_INFO(kTag, "windowWillResize: %@", text.c_str());
    MainUIConfig::updateConfigWithWindowSize(proposed);
    QANAppConfig::setResolution(proposed.width(), proposed.height());
    return proposed;
}

void QtStoreShell::windowDidResize() {
    STORE_LOG_INFO(kTag, "windowDidResize");
    if (!window_) return;
    MainUIConfig::updateConfigWithWindowSize(window_->size());
    QANAppConfig::setResolution(window_->width(), window_->height());
}

void QtStoreShell::windowDidBecomeKey() {
    STORE_LOG_INFO(kTag, "windowDidBecomeKey startType:%@",
                   QANAppConfig::startTypeLabel(QANAppConfig::startType()).c_str());
    const bool background = QANAppConfig::isBackgroundMode();
    if (!background && !hasPerformedEnvironmentCheck_) {
        hasPerformedEnvironmentCheck_ = true;
        STORE_LOG_INFO(kTag, "窗口已成为 key window，开始执行系统环境硬性检测");
        if (env_.performHardEnvironmentCheck) env_.performHardEnvironmentCheck();
    }
    if (!background) QANUpdatePopupManager::sharedInstance().checkAndShowPopupIfNeeded();

    // Several changes in a row start (or continue) the report once, for the last of them.
    delete pendingActiveReport_.data();
    pendingActiveReport_ = performAfterDelay(kActiveReportDelay, [this] { startActiveReport(); });
}

QTimer* QtStoreShell::performAfterDelay(std::chrono::milliseconds delay,
                                        std::function<void()> work) {
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [timer, work = std::move(work)] {
        timer->deleteLater();
        work();
    });
    timer->start(delay);
    return timer;
}

void QtStoreShell::cancelDelayedPerforms() {
    for (QTimer* timer : findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        if (timer->isActive()) delete timer;
    }
}

void QtStoreShell::startActiveReport() {
    if (appActiveReporter_) {
        appActiveReporter_->continueActiveReport();
        return;
    }
    appActiveReporter_ = env_.makeActiveReporter();
    appActiveReporter_->startActiveReport();
}

void QtStoreShell::windowDidResignKey() {
    STORE_LOG_INFO(kTag, "windowDidResignKey");
    if (appActiveReporter_) appActiveReporter_->pauseActiveReport();
}
