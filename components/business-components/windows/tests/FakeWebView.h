#pragma once
// A product web view that records the loads and reloads it is asked for instead of doing them.

#include <string>
#include <utility>
#include <vector>

#include "KestromWebView/QANWKWebView.h"
#include "qan/testsupport/test_root.h"

// A fake is a product web view all the same, on the program's one web profile; that profile
// lives in a private root made while the test binary loads.
inline qan::testsupport::TestRoot& webProfileRoot() {
    static qan::testsupport::TestRoot root;
    return root;
}
inline const bool kWebProfileRootReady = (webProfileRoot(), true);

class FakeWebView : public QANWKWebView {
  public:
    using QANWKWebView::QANWKWebView;

    void loadRequest(const QUrl& url, const std::string& source) override {
        loads.emplace_back(url, source);
    }
    void reloadWithSource(const std::string& source) override { reloads.push_back(source); }
    std::vector<std::pair<QUrl, std::string>> loads;
    std::vector<std::string> reloads;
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
