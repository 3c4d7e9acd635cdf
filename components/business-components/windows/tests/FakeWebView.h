#pragma once
// A product web view that records what it is asked to do instead of loading anything.

#include <string>
#include <utility>
#include <vector>

#include "KestromWindows/QANWKWebView.h"

class FakeWebView : public QANWKWebView {
  public:
    using QANWKWebView::QANWKWebView;

    void loadRequest(const QUrl& url, const std::string& source) override {
        loads.emplace_back(url, source);
        source_ = source;
    }
    void reloadWithSource(const std::string& source) override {
        reloads.push_back(source);
        source_ = source;
    }
    QWebEngineView* wkWebView() const override { return nullptr; }
    std::string lastSource() const override { return source_; }

    std::vector<std::pair<QUrl, std::string>> loads;
    std::vector<std::string> reloads;

  private:
    std::string source_;
};

// Installs FakeWebView as the product web view while it lives.
class FakeWebViewFactory {
  public:
    FakeWebViewFactory() {
        QANWKWebView::setFactory([this](const QANWKWebViewConfig& config) {
            auto* view = new FakeWebView(config);
            made.push_back(view);
            return view;
        });
    }
    ~FakeWebViewFactory() { QANWKWebView::setFactory({}); }

    std::vector<FakeWebView*> made;
};
