#pragma once
// The product web view as the login window sees it: a widget around an inner Qt web view that
// loads requests with a source label and reloads. The web-view component installs its own
// maker with setFactory(); until then a plain web view with a private, off-the-record profile
// stands in, so that each view's cookies and storage die with it.
//
//   QANWKWebView* view = QANWKWebView::create(QANWKWebViewConfig::initWithProcess("appstore",
//                                                                                  "login"));
//   view->loadRequest(QUrl("https://host/webview/login?viewVersion=v2"), "preload");
//   view->wkWebView()->stop();
//
// GUI thread only. The caller owns the view (or its parent widget does).

#include <functional>
#include <string>

#include <QUrl>
#include <QWidget>

#include "KestromWindows/QANWKWebViewConfig.h"

class QWebEngineView;

class QANWKWebView : public QWidget {
    Q_OBJECT

  public:
    using Factory = std::function<QANWKWebView*(const QANWKWebViewConfig& config)>;

    // The installed maker's view, or the stand-in; never null.
    static QANWKWebView* create(const QANWKWebViewConfig& config);
    // An empty factory restores the stand-in.
    static void setFactory(Factory factory);

    explicit QANWKWebView(QANWKWebViewConfig config, QWidget* parent = nullptr)
        : QWidget(parent), config_(std::move(config)) {}

    const QANWKWebViewConfig& config() const { return config_; }

    virtual void loadRequest(const QUrl& url, const std::string& source) = 0;
    virtual void reloadWithSource(const std::string& source) = 0;
    virtual QWebEngineView* wkWebView() const = 0;
    // The load source last recorded ("preload", …).
    virtual std::string lastSource() const = 0;

  private:
    QANWKWebViewConfig config_;
};
