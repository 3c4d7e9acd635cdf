#pragma once
// The product web view used until the web-view component installs its own: a QWebEngineView
// filling the widget, on an off-the-record profile of its own.

#include <string>

#include <QUrl>

#include "KestromWindows/QANWKWebView.h"

class QWebEngineProfile;

namespace kestrom::windows {

class StandInWebView : public QANWKWebView {
  public:
    explicit StandInWebView(QANWKWebViewConfig config);
    ~StandInWebView() override;

    void loadRequest(const QUrl& url, const std::string& source) override;
    void reloadWithSource(const std::string& source) override;
    QWebEngineView* wkWebView() const override { return view_; }
    std::string lastSource() const override { return source_; }

  private:
    QWebEngineProfile* profile_ = nullptr;
    QWebEngineView* view_ = nullptr;
    std::string source_;
    QUrl lastRequest_;
    bool failed_ = false;  // the last load ended in an error page
};

}  // namespace kestrom::windows
