#pragma once
// What a product web view does when its page asks the user something or reaches beyond the
// page: the JavaScript alert, confirm and prompt panels, the file chooser of file inputs, the
// context menu, windows the page asks to open, and the page closing itself. Every view owns
// one (QANWKWebView::uiDelegate()).
//
//   view->uiDelegate()->runJavaScriptConfirmPanel("删除这个文件？");   // true: "确定"
//
// Panels are alerts titled with the application's display name, window-modal on the view's
// window (application-modal while the view is in no shown window); the engine waits for their
// answer, so each call returns only once the user has answered. Every panel answers once: a
// cancelled confirm answers false, a cancelled prompt or file chooser none.
//
// A page never gets a new web view back: a blob URL it opens is downloaded, an http(s) URL is
// handed to the user's browser, anything else is dropped. Pages open windows of their own
// through the page API's window module. The context menu never offers back, forward or
// reload. GUI thread only.

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class QANWKWebView;
class QMenu;
class QWebEngineNewWindowRequest;
class QWidget;

class QANWKWebViewUIDelegate : public QObject {
    Q_OBJECT

  public:
    // Object names of the panels, for tests and screenshots.
    static constexpr const char* kPanelObjectName = "QANWKWebView.panel";
    static constexpr const char* kPromptFieldObjectName = "QANWKWebView.panel.field";
    static constexpr const char* kFileChooserObjectName = "QANWKWebView.fileChooser";

    // Hooks itself to the view's page and inner web view.
    explicit QANWKWebViewUIDelegate(QANWKWebView* webView);

    void runJavaScriptAlertPanel(const QString& message);
    bool runJavaScriptConfirmPanel(const QString& message);
    std::optional<QString> runJavaScriptTextInputPanel(const QString& prompt,
                                                       const QString& defaultText);
    // The chosen paths; empty when the user cancelled. `accepted` is the input's accept list.
    QStringList runOpenPanel(bool allowsMultipleSelection, bool allowsDirectories,
                             const QStringList& accepted);

    // The engine's menu for the last context-menu request without back, forward and reload;
    // null when the view shows in no window. The caller owns it.
    QMenu* contextMenu();
    // A page's request for a new window (window.open, a link with a target).
    void createWebView(const QUrl& url);
    // The page called window.close(): the view's window closes.
    void webViewDidClose();

    // The application's display name: the title of every panel.
    static QString appName();
    // The window the view shows in, or null while it is not shown.
    QWidget* hostWindow() const;

  private:
    void showContextMenu(const QPoint& position);
    void onNewWindowRequested(QWebEngineNewWindowRequest& request);

    QPointer<QANWKWebView> webView_;
};
