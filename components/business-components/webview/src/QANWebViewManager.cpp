#include "KestromWebView/QANWebViewManager.h"

#include "KestromWebView/QANWKWebView.h"

QANWebViewManager& QANWebViewManager::sharedManager() {
    static QANWebViewManager manager;
    return manager;
}

void QANWebViewManager::setWebView(QANWKWebView* webView, const std::string& windowId) {
    if (!webView || windowId.empty()) return;
    webViewMap_[windowId] = webView;
}

QANWKWebView* QANWebViewManager::webViewForWindowId(const std::string& windowId) {
    if (windowId.empty()) return nullptr;
    auto found = webViewMap_.find(windowId);
    if (found == webViewMap_.end()) return nullptr;
    if (!found->second) {
        webViewMap_.erase(found);
        return nullptr;
    }
    return found->second.data();
}

void QANWebViewManager::removeWebViewForWindowId(const std::string& windowId) {
    if (!windowId.empty()) webViewMap_.erase(windowId);
}

void QANWebViewManager::removeWebView(QANWKWebView* webView, const std::string& windowId) {
    auto found = webViewMap_.find(windowId);
    if (found != webViewMap_.end() && (!found->second || found->second.data() == webView))
        webViewMap_.erase(found);
}
