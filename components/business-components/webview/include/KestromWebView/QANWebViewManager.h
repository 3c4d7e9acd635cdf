#pragma once
// The process's registry of live product web views by window id.
//
//   QANWebViewManager::sharedManager().setWebView(view, "main_window");
//   if (QANWKWebView* open = QANWebViewManager::sharedManager().webViewForWindowId(id))
//       open->window()->raise();
//
// Views are held weakly: an entry whose view has been destroyed looks up nothing and is
// dropped. A later registration under the same id replaces the earlier one. Empty ids are
// ignored and look up nothing. Main thread only.

#include <map>
#include <string>

#include <QPointer>

class QANWKWebView;

class QANWebViewManager {
  public:
    static QANWebViewManager& sharedManager();

    void setWebView(QANWKWebView* webView, const std::string& windowId);
    QANWKWebView* webViewForWindowId(const std::string& windowId);
    void removeWebViewForWindowId(const std::string& windowId);
    // Removes the entry only while it still names `webView`, so a view going away never
    // unregisters a later view of the same id.
    void removeWebView(QANWKWebView* webView, const std::string& windowId);

  private:
    std::map<std::string, QPointer<QANWKWebView>> webViewMap_;
};
