#include "KestromWindows/QANWKWebView.h"

#include "StandInWebView.h"

namespace {

QANWKWebView::Factory& installedFactory() {
    static QANWKWebView::Factory factory;
    return factory;
}

}  // namespace

QANWKWebView* QANWKWebView::create(const QANWKWebViewConfig& config) {
    if (const auto& factory = installedFactory()) {
        if (QANWKWebView* view = factory(config)) return view;
    }
    return new kestrom::windows::StandInWebView(config);
}

void QANWKWebView::setFactory(Factory factory) { installedFactory() = std::move(factory); }
