// Renders each window of the shared UI offscreen and saves one PNG per window, so reviewers
// can look at them without running the programs.
//
//   kestrom_ui_screenshots docs/screenshots
//
// Nothing is fetched: the login window shows a stand-in page given inline.

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMainWindow>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "KestromDialogs/LiquidGlassPopupManager.h"
#include "KestromDialogs/QANAlert.h"
#include "KestromDialogs/QANClickableLinkConfirmDialog.h"
#include "KestromUIKit/QANLabel.h"
#include "KestromUIKit/QANToastHelper.h"
#include "KestromWindows/LogoutConfirmDialog.h"
#include "KestromWindows/QANEnvironmentCheckWindowController.h"
#include "KestromWindows/QANLoginWindow.h"
#include "qan/ui/alert.h"
#include "qan/ui/colors.h"
#include "qan/ui/main_queue.h"
#include "qan/ui/sheet.h"

namespace {

constexpr const char* kStandInLoginPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><style>
body { margin: 0; font-family: "Noto Sans CJK SC", "WenQuanYi Micro Hei", sans-serif;
       background: #ffffff; color: #1f1f1f; }
.wrap { display: flex; flex-direction: column; align-items: center; padding-top: 56px; }
h1 { font-size: 20px; font-weight: 600; margin: 0 0 24px; }
.qr { width: 168px; height: 168px; border-radius: 12px; background:
      repeating-linear-gradient(45deg, #e8e8e8 0 8px, #f6f6f6 8px 16px); }
p { font-size: 13px; color: #8a8a8a; margin: 16px 0 0; }
</style></head><body><div class="wrap">
<h1>登录 Qandor 账号</h1><div class="qr"></div><p>请使用手机扫码登录</p>
</div></body></html>)";

// Lets Qt (and the web engine) work for a while without blocking on anything else.
void settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget* widget, const QDir& folder, const QString& name) {
    QString path = folder.filePath(name + QStringLiteral(".png"));
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // A grab ignores the window's shape; cut it out as the desktop shows it.
    if (!widget->mask().isEmpty()) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setClipRegion(QRegion(image.rect()).subtracted(widget->mask()));
        painter.fillRect(image.rect(), Qt::transparent);
    }
    bool saved = image.save(path);
    std::cout << (saved ? "saved " : "FAILED ") << path.toStdString() << "\n";
    return saved;
}

bool shootLoginWindow(const QDir& folder) {
    LoginWebViewCache::Environment environment;
    environment.isLogin = [] { return false; };
    environment.jsonCmdEnvType = [] { return uint64_t{0}; };
    environment.bundleIdentifier = [] { return std::string("com.velmora.qanmac"); };
    environment.settings = {"about:blank", "about:blank"};
    LoginWebViewCache cache(environment);
    QANLoginWindow window(cache);
    window.windowWillShow();
    window.show();
    if (QWebEngineView* inner = window.webView()->wkWebView()) {
        QEventLoop loaded;
        QObject::connect(inner, &QWebEngineView::loadFinished, &loaded, &QEventLoop::quit);
        QTimer::singleShot(20000, &loaded, &QEventLoop::quit);
        inner->setHtml(QString::fromUtf8(kStandInLoginPage));
        loaded.exec();
    }
    settle(1500);
    return save(&window, folder, QStringLiteral("login_window"));
}

bool shootEnvironmentCheckWindow(const QDir& folder) {
    QANEnvironmentCheckWindowController controller;
    controller.window()->show();
    settle(200);
    bool saved = save(controller.window(), folder, QStringLiteral("environment_check_window"));
    controller.window()->close();
    return saved;
}

// Presents a sheet on a stand-in main window and saves the sheet.
bool shootSheet(const QDir& folder, const QString& name,
                const std::function<void(QWidget* main)>& present) {
    QMainWindow main;
    main.resize(900, 600);
    main.show();
    QApplication::setActiveWindow(&main);
    present(&main);
    settle(300);
    QDialog* sheet = qan::ui::attachedSheet(&main);
    if (!sheet) {
        std::cout << "FAILED " << name.toStdString() << ": no sheet\n";
        return false;
    }
    bool saved = save(sheet, folder, name);
    sheet->close();
    settle(50);
    return saved;
}

bool shootLogoutConfirmDialog(const QDir& folder) {
    return shootSheet(folder, QStringLiteral("logout_confirm_dialog"),
                      [](QWidget*) { LogoutConfirmDialog::showDialog([](bool) {}); });
}

bool shootClickableLinkConfirmDialog(const QDir& folder) {
    return shootSheet(folder, QStringLiteral("clickable_link_confirm_dialog"), [](QWidget*) {
        QANClickableAlertParams params;
        params.title = QStringLiteral("系统版本过低");
        params.messageText = QStringLiteral("当前系统版本无法运行该应用，请升级系统后再试，详见");
        params.linkText = QStringLiteral("帮助文档");
        QANClickableLinkConfirmDialog::showWithParams(params);
    });
}

bool shootPopupSheet(const QDir& folder) {
    return shootSheet(folder, QStringLiteral("popup_sheet"), [](QWidget* main) {
        QANBaseDialogParams params;
        params.title = QStringLiteral("发现新版本");
        params.message = QStringLiteral("新版本修复了已知问题并提升了稳定性，是否立即更新？");
        params.confirmButtonTitle = QStringLiteral("立即更新");
        params.footerText = QStringLiteral("遇到问题？反馈问题");
        params.footerLinkText = QStringLiteral("反馈问题");
        LiquidGlassPopupManager::showDialogWithWindow(main, params, [](bool) {});
    });
}

bool shootAlert(const QDir& folder) {
    auto alert = QANAlert::getBaiscAlert(QANAlertStyleWarning, QStringLiteral("删除应用"),
                                         QStringLiteral("删除后应用数据将无法恢复，确定删除吗？"),
                                         QStringLiteral("删除"), QStringLiteral("取消"));
    alert->show();
    settle(200);
    bool saved = save(alert.get(), folder, QStringLiteral("alert"));
    alert->close();
    return saved;
}

bool shootToast(const QDir& folder) {
    QWidget view;
    view.resize(480, 320);
    view.setAutoFillBackground(true);
    view.show();
    QANToastHelper::showToast(QStringLiteral("登录失败"), &view, 3, 1, QSizeF(300, 56));
    settle(600);  // past the fade-in
    return save(&view, folder, QStringLiteral("toast"));
}

bool shootLabels(const QDir& folder) {
    QWidget view;
    view.resize(420, 220);
    view.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&view);
    column->setContentsMargins(24, 24, 24, 24);
    const QColor text = qan::ui::systemColor(qan::ui::SystemColor::Label);
    const QColor secondary = qan::ui::systemColor(qan::ui::SystemColor::SecondaryLabel);
    column->addWidget(
        QANLabel::labelWithText(QStringLiteral("环境检测"), 20, text, QANFontWeightSemibold));
    column->addWidget(
        QANLabel::labelWithText(QStringLiteral("应用安装完成"), 16, text, QANFontWeightMedium));
    column->addWidget(
        QANLabel::labelWithText(QStringLiteral("下载速度 12.4 MB/s · 剩余 3 分钟"), 14, secondary));
    column->addWidget(QANLabel::labelWithText(QStringLiteral("Qandor 平台账号"), 12, secondary));
    column->addStretch();
    view.show();
    settle(100);
    return save(&view, folder, QStringLiteral("labels"));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    qan::ui::bindMainQueueToQt();

    QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots"));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::cerr << "cannot create " << folder.path().toStdString() << "\n";
        return 1;
    }
    const std::vector<std::function<bool(const QDir&)>> shots = {shootLoginWindow,
                                                                 shootEnvironmentCheckWindow,
                                                                 shootLogoutConfirmDialog,
                                                                 shootClickableLinkConfirmDialog,
                                                                 shootPopupSheet,
                                                                 shootAlert,
                                                                 shootToast,
                                                                 shootLabels};
    bool allSaved = true;
    for (const auto& shoot : shots) allSaved = shoot(folder) && allSaved;
    return allSaved ? 0 : 1;
}
