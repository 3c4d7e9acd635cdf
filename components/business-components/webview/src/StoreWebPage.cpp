#include "StoreWebPage.h"

#include "KestromWebView/QANLocalFileSchemeHandler.h"
#include "KestromWebView/QANWKWebViewUIDelegate.h"
#include "WebViewLog.h"

namespace kestrom::webview {

namespace {
constexpr const char* kTag = "QANWKWebView";
}

StoreWebPage::StoreWebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {}

bool StoreWebPage::isAllowedScheme(const QString& scheme) {
    static const QStringList allowed = {QStringLiteral("http"),
                                        QStringLiteral("https"),
                                        QStringLiteral("file"),
                                        QStringLiteral("about"),
                                        QStringLiteral("data"),
                                        QStringLiteral("blob"),
                                        QString::fromLatin1(QANLocalFileSchemeHandler::scheme())};
    return allowed.contains(scheme.toLower());
}

bool StoreWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    const QByteArray text = url.toString().toUtf8();
    KESTROM_WEB_INFO(kTag,
                     "[Navigation] decidePolicyForNavigationAction, URL: %@, "
                     "navigationType: %d, mainFrame: %d",
                     text.constData(), static_cast<int>(type), isMainFrame ? 1 : 0);
    if (!isAllowedScheme(url.scheme())) {
        KESTROM_WEB_WARN(kTag, "[Security] 拒绝未知协议的导航: %@", text.constData());
        return false;
    }
    return true;
}

void StoreWebPage::javaScriptAlert(const QUrl& securityOrigin, const QString& message) {
    if (!uiDelegate_) return QWebEnginePage::javaScriptAlert(securityOrigin, message);
    uiDelegate_->runJavaScriptAlertPanel(message);
}

bool StoreWebPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& message) {
    if (!uiDelegate_) return QWebEnginePage::javaScriptConfirm(securityOrigin, message);
    return uiDelegate_->runJavaScriptConfirmPanel(message);
}

bool StoreWebPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& message,
                                    const QString& defaultValue, QString* result) {
    if (!uiDelegate_)
        return QWebEnginePage::javaScriptPrompt(securityOrigin, message, defaultValue, result);
    const auto answer = uiDelegate_->runJavaScriptTextInputPanel(message, defaultValue);
    if (answer && result) *result = *answer;
    return answer.has_value();
}

QStringList StoreWebPage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                      const QStringList& acceptedMimeTypes) {
    if (!uiDelegate_) return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
    return uiDelegate_->runOpenPanel(mode == FileSelectOpenMultiple, mode == FileSelectUploadFolder,
                                     acceptedMimeTypes);
}

}  // namespace kestrom::webview
