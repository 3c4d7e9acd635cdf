#include "KestromWebView/QANWKWebViewScriptMessageHandler.h"

QANWKWebViewScriptMessageHandler::QANWKWebViewScriptMessageHandler(
    QANWKWebViewScriptMessageHandlerDelegate* delegate, QObject* delegateObject, QObject* parent)
    : QObject(parent), delegate_(delegate), delegateObject_(delegateObject) {}

QANWKWebViewScriptMessageHandler::~QANWKWebViewScriptMessageHandler() { clearDelegate(); }

void QANWKWebViewScriptMessageHandler::clearDelegate() {
    delegate_ = nullptr;
    delegateObject_ = nullptr;
}

void QANWKWebViewScriptMessageHandler::postMessage(const QString& name, const QString& body,
                                                   bool hasBody, const QString& origin,
                                                   const QString& url) {
    if (!delegate_ || !delegateObject_) return;
    QANScriptMessage message;
    message.name = name.toStdString();
    if (hasBody) message.body = body.toStdString();
    message.origin = origin.toStdString();
    message.url = url.toStdString();
    delegate_->handleScriptMessage(message);
}
