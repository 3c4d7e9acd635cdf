#include "StorvaneShell/StoreMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "AppName.h"
#include "KestromDiagnose/QANDiagnosticLog.h"
#include "KestromEnv/QANSettingsImpl.h"
#include "StoreLog.h"
#include "StorvaneApp/QANRoutes.h"
#include "StorvaneCore/AppUtils.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneDebug/DebugPanel.h"
#include "StorvaneEngine/EngineModule.h"
#include "StorvaneEngine/QANSocketDataSender.h"
#include "StorvanePackages/QANApkPackage.h"
#include "StorvanePackages/QANApkStateManager.h"
#include "StorvaneShell/QtStoreShell.h"
#include "StorvaneUpdates/QANUnInstallViewController.h"
#include "StorvaneUpdates/UpdateUIManager.h"
#include "qan/notify/notification_center.h"

namespace {

constexpr const char* kTag = "AppDelegate";
constexpr const char* kMenuTag = "AppDelegate+Menu";
constexpr const char* kHelpTitle = "帮助";

QString appName() { return QString::fromStdString(storeAppName()); }

template <class Slot>
QAction* addItem(QMenu& menu, const QString& title, const QKeySequence& key, Slot slot) {
    QAction* action = menu.addAction(title);
    if (!key.isEmpty()) action->setShortcut(key);
    QObject::connect(action, &QAction::triggered, &menu, slot);
    return action;
}

EngineModule::Callback quitLogger(const char* what) {
    return [what](int code, const std::string& message) {
        STORE_LOG_INFO(kTag, "%@ code=%d msg=%@", what, code, message.c_str());
    };
}

}  // namespace

void StoreMenu::setupMenu() {
    MainWindow* window = shell_.window();
    if (!window) return;
    QMenuBar& bar = *window->menuBar();
    setupFirstMenuItem(bar);
    setupWindowMenuItem(bar);
    setupHelpMenuItem(bar);
    // Made after the window was shown, the bar would otherwise stay hidden.
    bar.setVisible(true);
}

void StoreMenu::setupFirstMenuItem(QMenuBar& bar) {
    QAction* first = bar.actions().isEmpty() ? bar.addAction(appName()) : bar.actions().first();
    QMenu* menu = first->menu();
    if (!menu) {
        menu = new QMenu(appName(), &bar);
        first->setMenu(menu);
    }
    menu->clear();
    const QString name = appName();
    addItem(*menu, QStringLiteral("关于%1").arg(name), {}, [this] { aboutQAN(); });
    menu->addSeparator();
    addItem(*menu, QStringLiteral("设置"), {}, [this] { showSettingWindow(); });
    addItem(*menu, QStringLiteral("检查更新"), {}, [this] { checkUpdate(); });
    menu->addSeparator();
    addItem(*menu, QStringLiteral("卸载全部"), {}, [this] { uninstallAll(); });
    menu->addSeparator();
    addItem(*menu, QStringLiteral("退出%1").arg(name), QKeySequence(Qt::CTRL | Qt::Key_Q),
            [this] { quitQAN(); });
    addItem(*menu, QStringLiteral("退出%1移动应用引擎").arg(name), {}, [this] { quitQANEngine(); });
    addItem(*menu, QStringLiteral("退出%1PC应用引擎").arg(name), {}, [this] { quitQANWine(); });
}

void StoreMenu::setupWindowMenuItem(QMenuBar& bar) {
    auto* menu = new QMenu(QStringLiteral("窗口"), &bar);
    addItem(*menu, QStringLiteral("关闭"), QKeySequence(Qt::CTRL | Qt::Key_W), [this] {
        if (MainWindow* window = shell_.window()) window->performClose();
    });
    addItem(*menu, QStringLiteral("最小化"), QKeySequence(Qt::CTRL | Qt::Key_M), [this] {
        if (MainWindow* window = shell_.window()) window->performMiniaturize();
    });
    addItem(*menu, QStringLiteral("缩放"), {}, [this] {
        if (MainWindow* window = shell_.window()) window->performZoom();
    });
    menu->addSeparator();
    addItem(*menu, QStringLiteral("进入全屏幕"), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F),
            [this] {
                if (MainWindow* window = shell_.window()) window->toggleFullScreen();
            });
    menu->addSeparator();
    addItem(*menu, QStringLiteral("前置全部窗口"), {}, [this] { bringAllWindowsToFront(); });

    QAction* help = nullptr;
    for (QAction* action : bar.actions()) {
        if (action->text() == QString::fromUtf8(kHelpTitle)) {
            help = action;
            break;
        }
    }
    help ? bar.insertMenu(help, menu) : bar.addMenu(menu);
}

void StoreMenu::setupHelpMenuItem(QMenuBar& bar) {
    setupHelpMenuItem(bar, QANAppConfig::isRelease());
}

void StoreMenu::setupHelpMenuItem(QMenuBar& bar, bool release) {
    QMenu* menu = bar.addMenu(QString::fromUtf8(kHelpTitle));
    if (!release) {
        addItem(*menu, QStringLiteral("打开调试面板"), QKeySequence(Qt::CTRL | Qt::Key_D),
                [this] { showDebugWindow(); });
        const std::vector<InstallApkInfo> apps = QANApkPackage::shared().installedApps();
        if (!apps.empty()) {
            QMenu* installed = menu->addMenu(QStringLiteral("已安装app"));
            for (const InstallApkInfo& app : apps) {
                const std::string pkgName = app.pkgName;
                const std::string& title = app.name.empty() ? pkgName : app.name;
                addItem(*installed, QString::fromStdString(title), {},
                        [this, pkgName] { openApp(pkgName); });
            }
        }
        menu->addSeparator();
    }
    addItem(*menu, QStringLiteral("诊断日志打包"), {}, [this] { zipDiagnosticLog(); });
    addItem(*menu, QStringLiteral("日志上传（当天）"), {}, [this] { uploadDiagnosticLog(); });
}

void StoreMenu::aboutQAN() { QANRoutes::routeURLWithModule("main", "about", kMenuSource); }

void StoreMenu::showSettingWindow() {
    QANRoutes::routeURLWithModule("settings", "show", kMenuSource);
}

void StoreMenu::checkUpdate() {
    STORE_LOG_INFO(kMenuTag, "checkUpdate");
    UpdateUIManager::sharedManager().reportCheckForUpdateButtonClicked(kCheckUpdateSource, false);
    UpdateUIManager::sharedManager().checkForUpdate(kCheckUpdateSource);
}

void StoreMenu::uninstallAll() {
    std::vector<std::string> packages;
    for (const InstallApkInfo& app : QANApkPackage::shared().installedApps())
        packages.push_back(app.pkgName);
    QANUnInstallViewController::showWithApps(packages, shell_.window());
}

void StoreMenu::quitQAN() {
    if (QANApkStateManager::sharedManager().hasActiveOrInstallingApk() &&
        !shell_.termination().showRetentionAlertForExit()) {
        STORE_LOG_INFO(kTag, "用户取消退出(左上角)，继续运行应用");
        return;
    }
    QANSettingsImpl::sharedInstance().handleStoreWillTerminateWithReason(
        StoreTermination::kForeground);
    EngineModule::sharedInstance().quitEngine(EngineModule::kApkEngine, quitLogger("quitQAN"));
    EngineModule::sharedInstance().quitEngine(EngineModule::kExeEngine, quitLogger("quitWine"));
    qan::notify::NotificationCenter::defaultCenter().post(kWillTerminateNotification);
    terminateNow("菜单 quitQAN");
}

void StoreMenu::quitQANEngine() {
    EngineModule::sharedInstance().quitEngine(EngineModule::kApkEngine,
                                              quitLogger("quitQANEngine"));
}

void StoreMenu::quitQANWine() {
    EngineModule::sharedInstance().quitEngine(EngineModule::kExeEngine, quitLogger("quitQANWine"));
}

void StoreMenu::quitMarket() {
    STORE_LOG_INFO(kTag, "quitMarket");
    terminateNow("菜单 quitMarket");
}

void StoreMenu::terminateNow(const std::string& origin) {
    AppUtils::setTerminateNow(true);
    shell_.cancelDelayedPerforms();
    shell_.termination().terminate(origin);
}

void StoreMenu::bringAllWindowsToFront() {
    STORE_LOG_INFO(kTag, "bringAllWindowsToFront");
    if (MainWindow* window = shell_.window()) window->makeKeyAndOrderFront();
}

void StoreMenu::showDebugWindow() { DebugWindowController::sharedInstance().showDebugWindow(); }

void StoreMenu::openApp(const std::string& pkgName) { QANApkPackage::shared().openApp(pkgName); }

void StoreMenu::zipDiagnosticLog() {
    flushLog();
    QANDiagnosticLog::sharedInstance().zipDiagnosticLog();
}

void StoreMenu::uploadDiagnosticLog() {
    flushLog();
    QANDiagnosticLog::sharedInstance().uploadDiagnosticLog();
}

void StoreMenu::flushLog() {
    QANSocketDataSender::sendMessage("flushLog", std::nullopt, std::nullopt);
}
