#include "StandInWebView.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace kestrom::windows {

StandInWebView::StandInWebView(QANWKWebViewConfig config)
    : QANWKWebView(std::move(config)), profile_(new QWebEngineProfile(this)) {
    view_ = new QWebEngineView(this);
    // The page must go before its profile does; both are children of this widget.
    view_->setPage(new QWebEnginePage(profile_, view_));
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) { failed_ = !ok; });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

StandInWebView::~StandInWebView() {
    delete view_;
    view_ = nullptr;
}

void StandInWebView::loadRequest(const QUrl& url, const std::string& source) {
    source_ = source;
    if (url.isValid() && url.toString() != QStringLiteral("about:blank")) lastRequest_ = url;
    view_->load(url);
}

void StandInWebView::reloadWithSource(const std::string& source) {
    source_ = source;
    if ((failed_ || view_->url().isEmpty()) && lastRequest_.isValid()) {
        view_->load(lastRequest_);
        return;
    }
    view_->reload();
}

}  // namespace kestrom::windows
