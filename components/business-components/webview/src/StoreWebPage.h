#pragma once
// The engine page behind every product web view. Navigation is allowed wherever a page sends
// it, except to schemes no web page should open (mailto, custom app schemes ...): those are
// refused here, and the profile refuses unknown schemes too, so nothing reaches xdg-open.
// JavaScript panels, file choosing and windows requested by pages hook in here as well.

#include <QWebEnginePage>

namespace kestrom::webview {

class StoreWebPage : public QWebEnginePage {
    Q_OBJECT

  public:
    StoreWebPage(QWebEngineProfile* profile, QObject* parent);

    static bool isAllowedScheme(const QString& scheme);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

}  // namespace kestrom::webview
