#pragma once
// The native end of a page's script message channels ("macQANJsbridge", "macQANLog").
//
// The page never sees this object. It is published over a QWebChannel that lives in an
// isolated script world of the main frame only; the bridge script of that world forwards what
// the page posts through window.webkit.messageHandlers.<name>.postMessage(...) together with
// the sending document's origin and URL, which page scripts cannot forge from the main world.
// The handler holds its delegate weakly and hands every message on; once the delegate is gone
// messages are dropped silently.
//
//   auto* handler = new QANWKWebViewScriptMessageHandler(this, page);
//   channel->registerObject(QANWKWebViewScriptMessageHandler::kChannelObjectName, handler);

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>

// One message as a page posted it.
struct QANScriptMessage {
    std::string name;                 // channel: "macQANJsbridge" or "macQANLog"
    std::optional<std::string> body;  // the posted text; none when the page posted no text
    std::string origin;               // location.origin of the sending document
    std::string url;                  // location.href of the sending document
};

class QANWKWebViewScriptMessageHandlerDelegate {
  public:
    virtual void handleScriptMessage(const QANScriptMessage& message) = 0;

  protected:
    ~QANWKWebViewScriptMessageHandlerDelegate() = default;
};

class QANWKWebViewScriptMessageHandler : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* kChannelObjectName = "qanScriptMessages";

    // `delegateObject` is the QObject behind `delegate`; when it is destroyed the handler
    // stops delivering.
    QANWKWebViewScriptMessageHandler(QANWKWebViewScriptMessageHandlerDelegate* delegate,
                                     QObject* delegateObject, QObject* parent = nullptr);
    ~QANWKWebViewScriptMessageHandler() override;

    void clearDelegate();

    // Called by the bridge script. `hasBody` is false when the page posted something other
    // than text.
    Q_INVOKABLE void postMessage(const QString& name, const QString& body, bool hasBody,
                                 const QString& origin, const QString& url);

  private:
    QANWKWebViewScriptMessageHandlerDelegate* delegate_ = nullptr;
    QPointer<QObject> delegateObject_;
};
