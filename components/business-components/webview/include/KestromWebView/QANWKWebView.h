#pragma once
// The product web view: one widget around a Qt web view that stands behind every web page the
// programs show (store pages, login, feedback, windows opened by pages).
//
//   QANWKWebView* view = QANWKWebView::create(QANWKWebViewConfig::initWithProcess("appstore",
//                                                                                  "main_window"));
//   view->setDelegate(this);                  // scroll, page finished, offline page missing
//   view->loadRequest(QUrl("https://www.velmora.com/mine"), "route");
//   auto* window = view->jsapiModule<QANWindowModule>();
//
// What every view shares and does:
// - One persistent profile per program (cookies, storage, cache), user agent = the engine's
//   default + " qan", the "qanlocal" scheme (QANLocalFileSchemeHandler), and no navigation to
//   unknown URL schemes.
// - The page API: pages post to window.webkit.messageHandlers.macQANJsbridge / macQANLog; a
//   message is dispatched only when the document that sent it has a trusted origin
//   (QANWebViewDomainManager::isTrustedOrigin) or is a local page inside the offline folder.
//   Only the main frame has the channel. Answers reach window.macQANJsbridgeCallback
//   (QANJSAPIManager). The view binds its modules when made, clears their listeners on every
//   reload and ends them when it goes.
// - Loads through loadRequest() are refused unless the URL is "about:blank", a file inside the
//   offline folder or on a white-listed host; they carry the configuration's request headers.
// - A failed load (network errors of the table, or an HTTP error status of the main frame)
//   is replaced by the static offline copy of the page or the offline "errorPage" (through a
//   blank page first); when that file is missing the delegate is told instead. The engine
//   reports HTTP status for the main frame only, so an error status of a sub-frame leaves
//   the page as it is.
// - A crashed renderer is reloaded, once per crash.
// - Panels, file choosing, the context menu and windows a page asks for go through
//   uiDelegate(); downloads through downloadDelegate() (a file is put in place only when
//   complete, then the completion card shows).
// - The view registers in QANWebViewManager under its window id for its whole life.
//
// Subclasses (the store's error-page views) may override loadRequest, reloadWithSource and
// reTry. create() makes the view through the factory installed with setFactory() (tests),
// else a plain QANWKWebView. GUI thread only.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QColor>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "KestromWebView/QANJSAPIManager.h"
#include "KestromWebView/QANSWCacheManager.h"
#include "KestromWebView/QANWKWebViewConfig.h"
#include "KestromWebView/QANWKWebViewScriptMessageHandler.h"
#include "KestromWebView/QANWebViewTraceInfo.h"

class QANWKWebViewDownloadDelegate;
class QANWKWebViewUIDelegate;
class QWebChannel;
class QWebEngineHttpRequest;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QANWKWebView;

// Posted on the in-process notification centre when a view shows its error or offline page;
// object: the QANWKWebView, user info {"windowId": its window id}.
inline constexpr const char* QANWebPageShowOfflineNotification =
    "QANWebPageShowOfflineNotification";

class QANWKWebViewDelegate {
  public:
    virtual void webViewDidScroll(QANWKWebView* webView, double position) {
        (void)webView, (void)position;
    }
    virtual void webViewDidFinishNavigationSuccessfully(QANWKWebView* webView) { (void)webView; }
    virtual void webViewDidFailToLoadOfflinePage(QANWKWebView* webView) { (void)webView; }

  protected:
    ~QANWKWebViewDelegate() = default;
};

class QANWKWebView : public QWidget,
                     public QANWKWebViewScriptMessageHandlerDelegate,
                     public QANSWCacheManagerDelegate {
    Q_OBJECT

  public:
    using Factory = std::function<QANWKWebView*(const QANWKWebViewConfig& config)>;

    // The installed maker's view, or a QANWKWebView; never null.
    static QANWKWebView* create(const QANWKWebViewConfig& config);
    // An empty factory restores the plain view.
    static void setFactory(Factory factory);

    // The program's shared profile (made on first use).
    static QWebEngineProfile* sharedProfile();
    // Network errors (Chromium net error codes) and HTTP statuses that raise the error page.
    static const std::vector<int>& needLoadErrorPageErrors();
    static const std::vector<int>& needLoadErrorPageStatusCodes();
    // Removes every cookie of the shared profile (the store does so when it uninstalls).
    static void clearAllCookies();

    explicit QANWKWebView(QANWKWebViewConfig config, QWidget* parent = nullptr);
    ~QANWKWebView() override;

    const QANWKWebViewConfig& config() const { return config_; }
    QWebEngineView* wkWebView() const { return view_; }
    QWebEnginePage* page() const;
    void setDelegate(QANWKWebViewDelegate* delegate) { delegate_ = delegate; }
    QANWKWebViewDelegate* delegate() const { return delegate_; }
    // Panels, file choosing, the context menu and windows pages ask for; and downloads.
    QANWKWebViewUIDelegate* uiDelegate() const { return uiDelegate_; }
    QANWKWebViewDownloadDelegate* downloadDelegate() const { return downloadDelegate_; }

    // Loading. `source` names who asked ("retry", "refresh", a route's entry) for the trace.
    virtual void loadRequest(const QUrl& url, const std::string& source = {});
    // A file inside the offline folder, with read access to its folder.
    void loadFileURL(const QUrl& fileUrl);
    // An offline page's HTML, with the offline scripts put in, under the last page's origin.
    void loadLocalHTMLFileURL(const QUrl& fileUrl);
    void reload() { reloadWithSource({}); }
    // Retries the last request while the error page shows, else reloads; then clears the
    // modules' listeners and pending answers.
    virtual void reloadWithSource(const std::string& source);
    // Loads the last requested URL again bypassing caches (source "retry"); nothing without one.
    virtual void reTry();
    void goBack();
    void reloadJSAPI();
    bool isWhiteListURL(const QUrl& url) const;
    void updateLastRequestURL(const QUrl& url);
    std::optional<QUrl> lastRequestUrl() const { return lastRequestUrl_; }

    // The trace of the current load.
    void updateTraceInfoWithSource(const std::string& source, int64_t t0);
    const QANWebViewTraceInfo& traceInfo() const { return traceInfo_; }
    std::string lastSource() const { return traceInfo_.sourceEntry; }

    // Error and offline pages.
    bool isUsingErrorPage() const { return isUsingErrorPage_; }
    void setIsUsingErrorPage(bool using_) { isUsingErrorPage_ = using_; }
    void loadOfflineWebFile();
    // Shows "<name>.html" of the offline folder ("errorPage" for none); a name that is no
    // plain file name counts as missing.
    void doLoadOfflineWebFile(const std::optional<std::string>& name);
    void resetSWCacheLoadingState();
    void sendErrorPageShownNotification();
    void notifyShowNativeErrorPage();
    // The file's UTF-8 text with the offline scripts put in; none when unreadable.
    static std::optional<std::string> getHTMLContentFromUrl(const QUrl& fileUrl);

    // The page API.
    QANJSAPIModule* jsapiModuleWithName(const std::string& name);
    template <class Module>
    Module* jsapiModule() {
        return QANJSAPIManager::sharedManager().module<Module>(this);
    }
    // Runs `script` in the main frame's page world (answers to the page use this).
    virtual void evaluateJavaScript(const std::string& script);
    void jsNotifyWebScrollPosition(double position);

    void setBackgroundColor(const QColor& color);

    // QANWKWebViewScriptMessageHandlerDelegate
    void handleScriptMessage(const QANScriptMessage& message) override;
    // QANSWCacheManagerDelegate
    void swCacheManagerNeedLoadOfflineFile(QANSWCacheManager* manager,
                                           const std::optional<std::string>& name) override;

  signals:
    // After every finished main-frame load (the engine's loadFinished), for owners and tests.
    void pageLoadFinished(const QUrl& url, bool ok);

  private:
    // The request with the configuration's headers (http and https only).
    QWebEngineHttpRequest buildRequestWithCustomHeaders(const QUrl& url) const;
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void handleOfflineFinishNavigation(const QUrl& url);
    bool isTrustedSender(const QANScriptMessage& message) const;
    void handleBridgeMessage(const std::string& body);
    void handleConsoleMessage(const std::string& body);

    QANWKWebViewConfig config_;
    QANWKWebViewDelegate* delegate_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QWebChannel* channel_ = nullptr;
    QANWKWebViewScriptMessageHandler* scriptMessageHandler_ = nullptr;
    QANSWCacheManager* swCacheManager_ = nullptr;
    QANWKWebViewUIDelegate* uiDelegate_ = nullptr;
    QANWKWebViewDownloadDelegate* downloadDelegate_ = nullptr;
    QANWebViewTraceInfo traceInfo_;
    std::optional<QUrl> lastRequestUrl_;
    bool isUsingErrorPage_ = false;
    bool needLoadOfflinePage_ = false;
    std::map<std::string, QUrl> offlineFilePathDict_;  // "_current": the page waiting to show
};
