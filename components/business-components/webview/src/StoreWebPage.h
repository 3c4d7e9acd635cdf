#pragma once
// The engine page behind every product web view. Navigation is allowed wherever a page sends
// it, except to schemes no web page should open (mailto, custom app schemes ...): those are
// refused here, and the profile refuses unknown schemes too, so nothing reaches xdg-open.
// JavaScript panels and file choosing go to the view's UI delegate (QANWKWebViewUIDelegate).

#include <QPointer>
#include <QWebEnginePage>

class QANWKWebViewUIDelegate;

namespace kestrom::webview {

class StoreWebPage : public QWebEnginePage {
    Q_OBJECT

  public:
    StoreWebPage(QWebEngineProfile* profile, QObject* parent);

    static bool isAllowedScheme(const QString& scheme);

    // Where the page's panels and file chooser go; without one the engine's defaults answer.
    void setUIDelegate(QANWKWebViewUIDelegate* delegate) { uiDelegate_ = delegate; }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message,
                          const QString& defaultValue, QString* result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

  private:
    QPointer<QANWKWebViewUIDelegate> uiDelegate_;
};

}  // namespace kestrom::webview
