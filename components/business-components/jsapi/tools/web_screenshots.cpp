// Renders the web layer's own windows offscreen and saves one PNG each, so reviewers can look
// at them without running the programs: the download-complete card in the light and the dark
// appearance, a page's confirm panel, and a window a page opened.
//
//   kestrom_web_screenshots docs/screenshots
//
// Nothing is fetched: the pages are given inline.

#include <iostream>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "KestromJSAPI/QANWebWindowController.h"
#include "KestromWebView/QANDownloadCompleteToastView.h"
#include "KestromWebView/QANWKWebView.h"
#include "KestromWebView/QANWKWebViewUIDelegate.h"
#include "qan/ui/appearance.h"
#include "qan/ui/colors.h"

namespace {

constexpr const char* kStorePage = R"(<!doctype html>
<html><head><meta charset="utf-8"><style>
body { margin: 0; font-family: "Noto Sans CJK SC", "WenQuanYi Micro Hei", sans-serif;
       background: #121214; color: #f2f2f2; }
.wrap { padding: 28px 32px; }
h1 { font-size: 22px; font-weight: 600; margin: 0 0 8px; }
p { font-size: 13px; color: #9a9aa0; margin: 0 0 20px; }
.card { display: flex; gap: 16px; align-items: center; background: #1e1e22; border-radius: 12px;
        padding: 16px; margin-bottom: 12px; }
.icon { width: 56px; height: 56px; border-radius: 14px;
        background: linear-gradient(135deg, #3a7bfd, #7c4dff); }
.name { font-size: 15px; }
.sub { font-size: 12px; color: #8a8a90; margin-top: 4px; }
.btn { margin-left: auto; background: #0a84ff; color: white; border-radius: 14px;
       padding: 6px 16px; font-size: 13px; }
</style></head><body><div class="wrap">
<h1>新年礼包</h1><p>登录后领取，每个账号限领一次</p>
<div class="card"><div class="icon"></div><div><div class="name">星海远征</div>
<div class="sub">礼包码 · 剩余 128 份</div></div><div class="btn">领取</div></div>
<div class="card"><div class="icon"></div><div><div class="name">像素农场</div>
<div class="sub">礼包码 · 剩余 56 份</div></div><div class="btn">领取</div></div>
</div></body></html>)";

void settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(const QPixmap& pixmap, const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    const bool saved = pixmap.save(path);
    std::cout << (saved ? "saved " : "FAILED ") << path.toStdString() << "\n";
    return saved;
}

// Shows `html` in `view` and waits until the engine has painted it.
void showPage(QANWKWebView& view, const QString& html) {
    QEventLoop loaded;
    QObject::connect(view.wkWebView(), &QWebEngineView::loadFinished, &loaded, &QEventLoop::quit);
    QTimer::singleShot(15000, &loaded, &QEventLoop::quit);
    view.page()->setHtml(html, QUrl(QStringLiteral("https://www.velmora.com/")));
    loaded.exec();
    settle(1500);
}

bool shootToast(const QDir& folder, qan::ui::Appearance appearance, const QString& name) {
    qan::ui::setAppearanceOverride(appearance);
    QWidget host;
    host.resize(520, 200);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window,
                     qan::ui::systemColor(qan::ui::SystemColor::WindowBackground, appearance));
    host.setPalette(palette);
    host.setAutoFillBackground(true);
    host.show();
    QANDownloadCompleteToastView::showInView(
        &host, QUrl::fromLocalFile(QStringLiteral("/home/user/下载/星海远征-安装包.zip")));
    settle(600);  // past the slide-in
    const bool saved = save(host.grab(), folder, name);
    qan::ui::setAppearanceOverride(std::nullopt);
    return saved;
}

bool shootConfirmPanel(const QDir& folder) {
    QANWKWebView view(QANWKWebViewConfig::initWithProcess("appstore", "screenshot-panel"));
    view.resize(720, 420);
    view.show();
    showPage(view, QString::fromUtf8(kStorePage));
    bool saved = false;
    QTimer::singleShot(600, [&] {
        QWidget* panel = QApplication::activeModalWidget();
        if (!panel) return;
        QPixmap shot = view.grab();
        QPainter painter(&shot);
        painter.fillRect(shot.rect(), QColor(0, 0, 0, 60));
        painter.drawPixmap(panel->geometry().topLeft() - view.geometry().topLeft(), panel->grab());
        painter.end();
        saved = save(shot, folder, QStringLiteral("web_confirm_panel"));
        if (auto* dialog = qobject_cast<QDialog*>(panel)) dialog->reject();
    });
    view.uiDelegate()->runJavaScriptConfirmPanel(
        QStringLiteral("确定要删除「星海远征-安装包.zip」吗？删除后需要重新下载。"));
    return saved;
}

bool shootWebWindow(const QDir& folder) {
    JSWebViewObject request;
    request.process = "appstore";
    request.winId = "screenshot-window";
    request.displayName = "新年礼包";
    request.width = 640;
    request.height = 420;
    request.showPosition = 2;
    auto* controller = new QANWebWindowController(request, nullptr);
    controller->showWindow();
    showPage(*controller->qanWebView(), QString::fromUtf8(kStorePage));
    const bool saved = save(controller->window()->grab(), folder, QStringLiteral("web_window"));
    controller->window()->close();
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Qandor"));
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    QDir().mkpath(folder.path());
    bool ok =
        shootToast(folder, qan::ui::Appearance::Light, QStringLiteral("download_toast_light"));
    ok &= shootToast(folder, qan::ui::Appearance::Dark, QStringLiteral("download_toast_dark"));
    ok &= shootConfirmPanel(folder);
    ok &= shootWebWindow(folder);
    return ok ? 0 : 1;
}
