#include "KestromWebView/QANWKWebViewUIDelegate.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeDatabase>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

#include "KestromWebView/QANWKWebView.h"
#include "KestromWebView/QANWebFileTypes.h"
#include "WebViewLog.h"
#include "qan/ui/alert.h"
#include "qan/ui/sheet.h"

namespace {

constexpr const char* kTag = "QANWKWebView";
constexpr int kPromptFieldWidth = 200;
constexpr int kPromptFieldHeight = 24;

QByteArray utf8(const QString& text) { return text.toUtf8(); }

// Shows `dialog` window-modal on `window` (application-modal without one) and waits for its
// answer; the dialog going away unanswered counts as rejected.
int runModalOn(QWidget* window, QDialog* dialog) {
    int result = QDialog::Rejected;
    QEventLoop loop;
    QObject::connect(dialog, &QDialog::finished, &loop, [&](int code) {
        result = code;
        loop.quit();
    });
    QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (!window || !qan::ui::beginSheet(window, dialog, {})) {
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->open();
    }
    loop.exec();
    return result;
}

// A panel of the view: the application's name as message, the page's text below.
qan::ui::Alert* makePanel(QWidget* window, const QString& text) {
    auto* alert = new qan::ui::Alert(window);
    alert->setObjectName(QString::fromLatin1(QANWKWebViewUIDelegate::kPanelObjectName));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setMessageText(QANWKWebViewUIDelegate::appName());
    alert->setInformativeText(text);
    return alert;
}

// "允许的文件 (*.png *.jpg ...)" for the content types, or none when they name no pattern.
QString nameFilterFor(const QStringList& types) {
    QMimeDatabase database;
    QStringList patterns;
    for (const QString& type : types) {
        for (const QString& glob : database.mimeTypeForName(type).globPatterns())
            if (!patterns.contains(glob)) patterns.push_back(glob);
    }
    if (patterns.isEmpty()) return {};
    return QStringLiteral("允许的文件 (%1)").arg(patterns.join(QLatin1Char(' ')));
}

}  // namespace

QANWKWebViewUIDelegate::QANWKWebViewUIDelegate(QANWKWebView* webView)
    : QObject(webView), webView_(webView) {
    QWebEngineView* inner = webView->wkWebView();
    inner->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(inner, &QWidget::customContextMenuRequested, this,
            &QANWKWebViewUIDelegate::showContextMenu);
    QWebEnginePage* page = webView->page();
    connect(page, &QWebEnginePage::newWindowRequested, this,
            &QANWKWebViewUIDelegate::onNewWindowRequested);
    connect(page, &QWebEnginePage::windowCloseRequested, this,
            &QANWKWebViewUIDelegate::webViewDidClose);
}

QString QANWKWebViewUIDelegate::appName() { return QGuiApplication::applicationDisplayName(); }

QWidget* QANWKWebViewUIDelegate::hostWindow() const {
    if (!webView_ || !webView_->isVisible()) return nullptr;
    return webView_->window();
}

void QANWKWebViewUIDelegate::runJavaScriptAlertPanel(const QString& message) {
    KESTROM_WEB_INFO(kTag, "[UI] runJavaScriptAlertPanelWithMessage: %@",
                     utf8(message).constData());
    QWidget* window = hostWindow();
    auto* alert = makePanel(window, message);
    alert->addButton(QStringLiteral("确定"));
    runModalOn(window, alert);
}

bool QANWKWebViewUIDelegate::runJavaScriptConfirmPanel(const QString& message) {
    KESTROM_WEB_INFO(kTag, "[UI] runJavaScriptConfirmPanelWithMessage: %@",
                     utf8(message).constData());
    QWidget* window = hostWindow();
    auto* alert = makePanel(window, message);
    alert->addButton(QStringLiteral("确定"));
    alert->addButton(QStringLiteral("取消"));
    const bool confirmed = runModalOn(window, alert) == qan::ui::Alert::FirstButton;
    KESTROM_WEB_INFO(kTag, "[UI] confirm result: %d", confirmed ? 1 : 0);
    return confirmed;
}

std::optional<QString> QANWKWebViewUIDelegate::runJavaScriptTextInputPanel(
    const QString& prompt, const QString& defaultText) {
    KESTROM_WEB_INFO(kTag, "[UI] runJavaScriptTextInputPanelWithPrompt: %@, defaultText: %@",
                     utf8(prompt).constData(), utf8(defaultText).constData());
    QWidget* window = hostWindow();
    auto* alert = makePanel(window, prompt);
    alert->addButton(QStringLiteral("确定"));
    alert->addButton(QStringLiteral("取消"));
    auto* field = new QLineEdit(defaultText);
    field->setObjectName(QString::fromLatin1(kPromptFieldObjectName));
    field->setFixedSize(kPromptFieldWidth, kPromptFieldHeight);
    alert->setAccessoryView(field);
    QPointer<QLineEdit> answer(field);
    QString text;
    // The text is read when the first button ends the panel, before the panel goes away.
    connect(alert, &QDialog::finished, alert, [&text, answer](int) {
        if (answer) text = answer->text();
    });
    if (runModalOn(window, alert) != qan::ui::Alert::FirstButton) {
        KESTROM_WEB_INFO(kTag, "[UI] prompt cancelled");
        return std::nullopt;
    }
    KESTROM_WEB_INFO(kTag, "[UI] prompt result: %@", utf8(text).constData());
    return text;
}

QStringList QANWKWebViewUIDelegate::runOpenPanel(bool allowsMultipleSelection,
                                                 bool allowsDirectories,
                                                 const QStringList& accepted) {
    KESTROM_WEB_INFO(kTag,
                     "runOpenPanelWithParameters - allowsMultipleSelection: %@, "
                     "allowsDirectories: %@",
                     allowsMultipleSelection ? "YES" : "NO", allowsDirectories ? "YES" : "NO");
    QWidget* window = hostWindow();
    auto* panel = new QFileDialog(window);
    panel->setObjectName(QString::fromLatin1(kFileChooserObjectName));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    // No new folders from a file chooser.
    panel->setOption(QFileDialog::ReadOnly);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(allowsDirectories         ? QFileDialog::Directory
                       : allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                 : QFileDialog::ExistingFile);
    QStringList types;
    for (const auto& extension : QANWebFileTypes::getAllowedFileTypesFromParameters(accepted)) {
        if (auto type = QANWebFileTypes::utTypeForFileExtension(extension);
            type && !types.contains(QString::fromStdString(*type)))
            types.push_back(QString::fromStdString(*type));
    }
    if (!types.isEmpty()) {
        if (const QString filter = nameFilterFor(types); !filter.isEmpty()) {
            panel->setNameFilter(filter);
            KESTROM_WEB_INFO(kTag, "设置文件类型过滤 (UTType): %@",
                             utf8(types.join(QStringLiteral(", "))).constData());
        }
    }
    QStringList chosen;
    connect(panel, &QFileDialog::accepted, panel,
            [&chosen, panel] { chosen = panel->selectedFiles(); });
    if (runModalOn(window, panel) != QDialog::Accepted) {
        KESTROM_WEB_INFO(kTag, "用户取消了文件选择");
        return {};
    }
    KESTROM_WEB_INFO(kTag, "文件选择完成，选中 %lu 个文件",
                     static_cast<unsigned long>(chosen.size()));
    for (const QString& path : chosen)
        KESTROM_WEB_INFO(kTag, "选中文件: %@", utf8(path).constData());
    return chosen;
}

QMenu* QANWKWebViewUIDelegate::contextMenu() {
    if (!hostWindow()) {
        KESTROM_WEB_WARN(kTag,
                         "[UI] contextMenu requested but window is nil, returning empty menu to "
                         "avoid crash");
        return nullptr;
    }
    QWebEngineView* inner = webView_->wkWebView();
    if (!inner->lastContextMenuRequest()) return nullptr;
    QMenu* menu = inner->createStandardContextMenu();
    QWebEnginePage* page = webView_->page();
    for (auto action : {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Reload})
        menu->removeAction(page->action(action));
    return menu;
}

void QANWKWebViewUIDelegate::showContextMenu(const QPoint& position) {
    QMenu* menu = contextMenu();
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(webView_->wkWebView()->mapToGlobal(position));
}

void QANWKWebViewUIDelegate::onNewWindowRequested(QWebEngineNewWindowRequest& request) {
    createWebView(request.requestedUrl());
}

void QANWKWebViewUIDelegate::createWebView(const QUrl& url) {
    KESTROM_WEB_INFO(kTag, "createWebViewWithConfiguration for URL: %@",
                     utf8(url.toString()).constData());
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("blob")) {
        KESTROM_WEB_INFO(kTag, "[Download] createWebView -> startDownload, URL: %@",
                         utf8(url.toString()).constData());
        if (webView_) webView_->page()->download(url);
        return;
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}

void QANWKWebViewUIDelegate::webViewDidClose() {
    if (!webView_) return;
    KESTROM_WEB_INFO(kTag, "[UI] webViewDidClose, URL: %@",
                     utf8(webView_->wkWebView()->url().toString()).constData());
    webView_->window()->close();
}
