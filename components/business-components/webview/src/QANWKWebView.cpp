#include "KestromWebView/QANWKWebView.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QFileInfo>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <nlohmann/json.hpp>

#include "BridgeScripts.h"
#include "KestromWebView/QANLocalFileSchemeHandler.h"
#include "KestromWebView/QANOfflinePkgManager.h"
#include "KestromWebView/QANWKWebViewDownloadDelegate.h"
#include "KestromWebView/QANWKWebViewUIDelegate.h"
#include "KestromWebView/QANWebViewDomainManager.h"
#include "KestromWebView/QANWebViewManager.h"
#include "StoreWebPage.h"
#include "WebViewLog.h"
#include "WebViewProfile.h"
#include "qan/notify/notification_center.h"

namespace {

constexpr const char* kTag = "QANWKWebView";
constexpr const char* kBridgeChannel = "macQANJsbridge";
constexpr const char* kConsoleChannel = "macQANLog";
constexpr const char* kErrorPageName = "errorPage";
constexpr const char* kCurrentKey = "_current";

QANWKWebView::Factory& installedFactory() {
    static QANWKWebView::Factory factory;
    return factory;
}

QByteArray text(const QUrl& url) { return url.toString().toUtf8(); }

bool contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

QANWKWebView* QANWKWebView::create(const QANWKWebViewConfig& config) {
    if (const auto& factory = installedFactory()) {
        if (QANWKWebView* view = factory(config)) return view;
    }
    return new QANWKWebView(config);
}

void QANWKWebView::setFactory(Factory factory) { installedFactory() = std::move(factory); }

QWebEngineProfile* QANWKWebView::sharedProfile() { return kestrom::webview::sharedProfile(); }

const std::vector<int>& QANWKWebView::needLoadErrorPageErrors() {
    // Chromium's counterparts of the design's URL-loading errors: not connected, cannot
    // connect, host not found, timed out, connection lost, DNS failure, bad or unparsable
    // response, secure connection and certificate failures.
    static const std::vector<int> errors = {-106, -102, -104, -109, -105, -7,   -118,
                                            -100, -101, -103, -21,  -137, -320, -324,
                                            -370, -107, -200, -201, -202, -130};
    return errors;
}

const std::vector<int>& QANWKWebView::needLoadErrorPageStatusCodes() {
    static const std::vector<int> codes = {400, 401, 403, 404, 405, 408, 410,
                                           429, 500, 501, 502, 503, 504, 505};
    return codes;
}

void QANWKWebView::clearAllCookies() {
    KESTROM_WEB_INFO(kTag, "删除所有Cookie");
    sharedProfile()->cookieStore()->deleteAllCookies();
    KESTROM_WEB_INFO(kTag, "所有 Cookie 已删除");
}

QANWKWebView::QANWKWebView(QANWKWebViewConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    KESTROM_WEB_INFO(kTag, "[Init] windowId: %@", config_.windowId.c_str());
    scriptMessageHandler_ = new QANWKWebViewScriptMessageHandler(this, this, this);
    swCacheManager_ = new QANSWCacheManager(this, this);
    traceInfo_ = QANWebViewTraceInfo::make({}, 0);

    view_ = new QWebEngineView(this);
    auto* page = new kestrom::webview::StoreWebPage(sharedProfile(), view_);
    view_->setPage(page);
    channel_ = new QWebChannel(page);
    channel_->registerObject(
        QString::fromLatin1(QANWKWebViewScriptMessageHandler::kChannelObjectName),
        scriptMessageHandler_);
    page->setWebChannel(channel_, kestrom::webview::kBridgeWorldId);
    page->scripts().insert(kestrom::webview::pageShimScript());
    page->scripts().insert(kestrom::webview::bridgeWorldScript());

    connect(page, &QWebEnginePage::loadingChanged, this, &QANWKWebView::onLoadingChanged);
    connect(page, &QWebEnginePage::loadFinished, this,
            [this](bool ok) { emit pageLoadFinished(view_->url(), ok); });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                KESTROM_WEB_ERROR(kTag,
                                  "[Navigation] webViewWebContentProcessDidTerminate, URL: %@, "
                                  "status: %d, code: %d, reloading...",
                                  text(view_->url()).constData(), static_cast<int>(status), code);
                view_->reload();
            });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    uiDelegate_ = new QANWKWebViewUIDelegate(this);
    page->setUIDelegate(uiDelegate_);
    downloadDelegate_ = new QANWKWebViewDownloadDelegate(this);

    QANJSAPIManager::sharedManager().bindToWebView(this);
    QANWebViewManager::sharedManager().setWebView(this, config_.windowId);
    KESTROM_WEB_INFO(kTag, "[Init] WebView initialized successfully, windowId: %@",
                     config_.windowId.c_str());
}

QANWKWebView::~QANWKWebView() {
    KESTROM_WEB_INFO(kTag, "[Dealloc] start, windowId: %@", config_.windowId.c_str());
    swCacheManager_->cancelDetection();
    swCacheManager_->delegate = nullptr;
    delete downloadDelegate_;  // cancels what still runs, while the page is there
    downloadDelegate_ = nullptr;
    scriptMessageHandler_->clearDelegate();
    QANJSAPIManager::sharedManager().unbindFromWebView(this);
    QANWebViewManager::sharedManager().removeWebView(this, config_.windowId);
    // The page goes before the view around it and before the profile.
    delete view_;
    view_ = nullptr;
    KESTROM_WEB_INFO(kTag, "[Dealloc] completed");
}

QWebEnginePage* QANWKWebView::page() const { return view_ ? view_->page() : nullptr; }

bool QANWKWebView::isWhiteListURL(const QUrl& url) const {
    if (url.toString() == QLatin1String("about:blank")) return true;
    if (url.isLocalFile()) return QANOfflinePkgManager::isInsideOfflineFolder(url);
    return QANWebViewDomainManager::isHostInWhiteList(url.host().toStdString());
}

void QANWKWebView::loadRequest(const QUrl& url, const std::string& source) {
    KESTROM_WEB_INFO(kTag, "[Load] loadRequest: %@, source: %@", text(url).constData(),
                     source.empty() ? "nil" : source.c_str());
    if (!isWhiteListURL(url)) {
        KESTROM_WEB_WARN(kTag, "[Security] loadRequest 拒绝非白名单 URL: %@",
                         text(url).constData());
        return;
    }
    updateTraceInfoWithSource(source, 0);
    const QString absolute = url.toString();
    if (absolute != QLatin1String("about:blank") && !absolute.contains(QLatin1String("errorPage")))
        lastRequestUrl_ = url;
    page()->load(buildRequestWithCustomHeaders(url));
}

void QANWKWebView::loadFileURL(const QUrl& fileUrl) {
    KESTROM_WEB_INFO(kTag, "[Load] loadFileURL: %@", text(fileUrl).constData());
    if (!QANOfflinePkgManager::isInsideOfflineFolder(fileUrl)) {
        KESTROM_WEB_WARN(kTag, "[Security] 拒绝离线目录之外的文件: %@", text(fileUrl).constData());
        return;
    }
    page()->load(fileUrl);
}

void QANWKWebView::loadLocalHTMLFileURL(const QUrl& fileUrl) {
    QUrl base;
    if (lastRequestUrl_ && lastRequestUrl_->isValid()) {
        base.setScheme(lastRequestUrl_->scheme());
        base.setHost(lastRequestUrl_->host());
        base.setPort(lastRequestUrl_->port());
        base.setPath(QStringLiteral("/") + lastRequestUrl_->fileName() +
                     QStringLiteral("/swDetect.html"));
        QUrlQuery query(*lastRequestUrl_);
        query.addQueryItem(QStringLiteral("manual"), QStringLiteral("1"));
        base.setQuery(query);
    }
    KESTROM_WEB_INFO(kTag, "[Load] loadLocalHTMLFileURL: %@, baseURL: %@",
                     text(fileUrl).constData(), text(base).constData());
    if (!QANOfflinePkgManager::isInsideOfflineFolder(fileUrl)) return;
    const auto html = getHTMLContentFromUrl(fileUrl);
    if (!html) {
        KESTROM_WEB_ERROR(kTag, "[Load] 无法读取离线页: %@", text(fileUrl).constData());
        return;
    }
    page()->setHtml(QString::fromStdString(*html), base);
}

std::optional<std::string> QANWKWebView::getHTMLContentFromUrl(const QUrl& fileUrl) {
    std::ifstream in(fileUrl.toLocalFile().toStdString(), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return QANLocalFileSchemeHandler::injectOfflineJSFiles(content.str());
}

void QANWKWebView::reloadWithSource(const std::string& source) {
    KESTROM_WEB_INFO(kTag, "[Load] reload, currentURL: %@, source: %@",
                     text(view_->url()).constData(), source.c_str());
    updateTraceInfoWithSource(source, 0);
    KESTROM_WEB_INFO(kTag, "[Load] reload, isUsingErrorPage: %@, lastRequestUrl: %@",
                     isUsingErrorPage_ ? "YES" : "NO",
                     lastRequestUrl_ ? text(*lastRequestUrl_).constData() : "nil");
    if (isUsingErrorPage_ && lastRequestUrl_) {
        reTry();
    } else if (view_->url().isEmpty() && lastRequestUrl_) {
        // Nothing was ever shown (the first load failed before committing): load it again.
        const std::string kept = source;
        loadRequest(*lastRequestUrl_, kept);
    } else {
        view_->reload();
    }
    reloadJSAPI();
}

void QANWKWebView::reTry() {
    KESTROM_WEB_INFO(kTag, "retry, URL: %@",
                     lastRequestUrl_ ? text(*lastRequestUrl_).constData() : "nil");
    if (!lastRequestUrl_) return;
    isUsingErrorPage_ = false;
    const QUrl url = *lastRequestUrl_;
    if (!isWhiteListURL(url)) return;
    updateTraceInfoWithSource("retry", 0);
    QWebEngineHttpRequest request = buildRequestWithCustomHeaders(url);
    // Local and remote caches are bypassed.
    request.setHeader("Cache-Control", "no-cache");
    request.setHeader("Pragma", "no-cache");
    page()->load(request);
}

QWebEngineHttpRequest QANWKWebView::buildRequestWithCustomHeaders(const QUrl& url) const {
    QWebEngineHttpRequest request(url);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return request;
    for (const auto& [name, value] : config_.requestHeaders()) {
        if (name.empty() || value.empty()) continue;
        request.setHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }
    return request;
}

void QANWKWebView::goBack() {
    KESTROM_WEB_INFO(kTag, "[Navigation] goBack, currentURL: %@", text(view_->url()).constData());
    view_->back();
}

void QANWKWebView::reloadJSAPI() {
    KESTROM_WEB_INFO(kTag, "[JSAPI] reloadJSAPI, clear all modules");
    QANJSAPIManager::sharedManager().clearAllModulesForWebView(this);
}

void QANWKWebView::updateLastRequestURL(const QUrl& url) {
    KESTROM_WEB_INFO(kTag, "更新了上一次请求url: %@", text(url).constData());
    lastRequestUrl_ = url;
}

void QANWKWebView::updateTraceInfoWithSource(const std::string& source, int64_t t0) {
    traceInfo_ = QANWebViewTraceInfo::make(source, t0);
    KESTROM_WEB_INFO(kTag, "[WebView Trace] %@", traceInfo_.description().c_str());
}

void QANWKWebView::onLoadingChanged(const QWebEngineLoadingInfo& info) {
    const QByteArray url = text(info.url());
    switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            KESTROM_WEB_INFO(kTag, "[Navigation] didStartProvisionalNavigation, URL: %@",
                             url.constData());
            return;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            KESTROM_WEB_INFO(kTag, "[Navigation] didFinishNavigation, URL: %@", url.constData());
            handleOfflineFinishNavigation(info.url());
            return;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            return;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            break;
    }
    const int code = info.errorCode();
    KESTROM_WEB_WARN(kTag,
                     "[Navigation] didFailNavigation, URL: %@, error: %@ (domain: %d, code: %d)",
                     url.constData(), info.errorString().toUtf8().constData(),
                     static_cast<int>(info.errorDomain()), code);
    const bool statusError = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain &&
                             contains(needLoadErrorPageStatusCodes(), code);
    const bool networkError = info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain &&
                              contains(needLoadErrorPageErrors(), code);
    if (statusError || networkError) loadOfflineWebFile();
}

void QANWKWebView::handleOfflineFinishNavigation(const QUrl& url) {
    const QString absolute = url.toString();
    const bool blank = absolute == QLatin1String("about:blank");
    const bool offline = absolute.contains(QLatin1String("errorPage")) ||
                         absolute.contains(QLatin1String("offline"));
    if (!blank && !offline && !url.isLocalFile()) {
        if (isUsingErrorPage_) {
            KESTROM_WEB_INFO(kTag,
                             "[Navigation] 正常页面加载成功（可能来自磁盘缓存），重置错误页状态");
            isUsingErrorPage_ = false;
        }
        if (delegate_) delegate_->webViewDidFinishNavigationSuccessfully(this);
        return;
    }
    if (offline) {
        isUsingErrorPage_ = true;
        sendErrorPageShownNotification();
        return;
    }
    if (!blank || !needLoadOfflinePage_) return;
    QUrl file;
    if (auto current = offlineFilePathDict_.find(kCurrentKey);
        current != offlineFilePathDict_.end())
        file = current->second;
    else if (auto error = offlineFilePathDict_.find(kErrorPageName);
             error != offlineFilePathDict_.end())
        file = error->second;
    else if (auto path = QANOfflinePkgManager::getOfflineFilePath(kErrorPageName))
        file = *path;
    KESTROM_WEB_INFO(kTag, "加载本地错误页: %@", text(file).constData());
    needLoadOfflinePage_ = false;
    offlineFilePathDict_.erase(kCurrentKey);
    if (file.fileName().startsWith(QLatin1String("swDetect")))
        loadLocalHTMLFileURL(file);
    else
        loadFileURL(file);
}

void QANWKWebView::loadOfflineWebFile() {
    swCacheManager_->startCacheDetectionWithURL(lastRequestUrl_);
}

void QANWKWebView::swCacheManagerNeedLoadOfflineFile(QANSWCacheManager*,
                                                     const std::optional<std::string>& name) {
    doLoadOfflineWebFile(name);
}

void QANWKWebView::doLoadOfflineWebFile(const std::optional<std::string>& name) {
    std::string page;
    if (!name || name->empty()) {
        if (isUsingErrorPage_) {
            KESTROM_WEB_INFO(kTag, "已经展示了错误页");
            sendErrorPageShownNotification();
            return;
        }
        page = kErrorPageName;
    } else {
        page = *name;
    }
    std::optional<QUrl> file;
    if (auto cached = offlineFilePathDict_.find(page); cached != offlineFilePathDict_.end()) {
        file = cached->second;
    } else if ((file = QANOfflinePkgManager::getOfflineFilePath(page))) {
        offlineFilePathDict_[page] = *file;
    }
    if (file && QFileInfo(file->toLocalFile()).isFile()) {
        const QUrl found = *file;
        QMetaObject::invokeMethod(
            this,
            [this, page, found] {
                needLoadOfflinePage_ = true;
                offlineFilePathDict_[kCurrentKey] = found;
                KESTROM_WEB_INFO(kTag, "即将展示本地错误页(%@)，先展示空白页清空缓存",
                                 page.c_str());
                loadRequest(QUrl(QStringLiteral("about:blank")));
            },
            Qt::QueuedConnection);
        return;
    }
    KESTROM_WEB_INFO(kTag, "本地错误页(%@)不存在", page.c_str());
    notifyShowNativeErrorPage();
}

void QANWKWebView::resetSWCacheLoadingState() { swCacheManager_->resetLoadingState(); }

void QANWKWebView::sendErrorPageShownNotification() {
    qan::notify::NotificationCenter::defaultCenter().post(QANWebPageShowOfflineNotification, this,
                                                          {{"windowId", config_.windowId}});
}

void QANWKWebView::notifyShowNativeErrorPage() {
    KESTROM_WEB_INFO(kTag, "离线页加载失败，通知外部展示客户端兜底错误页");
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (delegate_) delegate_->webViewDidFailToLoadOfflinePage(this);
        },
        Qt::QueuedConnection);
}

QANJSAPIModule* QANWKWebView::jsapiModuleWithName(const std::string& name) {
    return QANJSAPIManager::sharedManager().moduleWithName(name, this);
}

void QANWKWebView::evaluateJavaScript(const std::string& script) {
    if (QWebEnginePage* engine = page())
        engine->runJavaScript(QString::fromStdString(script), QWebEngineScript::MainWorld);
}

void QANWKWebView::jsNotifyWebScrollPosition(double position) {
    KESTROM_WEB_INFO(kTag, "[JSAPI] jsNotifyWebScrollPosition: %.2f", position);
    if (delegate_) delegate_->webViewDidScroll(this, position);
}

void QANWKWebView::setBackgroundColor(const QColor& color) {
    page()->setBackgroundColor(color);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color);
    setPalette(palette);
}

bool QANWKWebView::isTrustedSender(const QANScriptMessage& message) const {
    const QUrl document(QString::fromStdString(message.url));
    if (document.isLocalFile()) return QANOfflinePkgManager::isInsideOfflineFolder(document);
    return QANWebViewDomainManager::isTrustedOrigin(QUrl(QString::fromStdString(message.origin)));
}

void QANWKWebView::handleScriptMessage(const QANScriptMessage& message) {
    if (!isTrustedSender(message)) {
        KESTROM_WEB_WARN(kTag, "[JSAPI] handleScriptMessage blocked, URL not in whitelist: %@",
                         message.url.c_str());
        return;
    }
    const bool isJSAPI = message.name == kBridgeChannel;
    const bool isJSLog = message.name == kConsoleChannel;
    KESTROM_WEB_LOG(1, kTag, "[JSAPI] handleScriptMessage, name: %@, isJSAPI: %d, isJSLog: %d",
                    message.name.c_str(), isJSAPI ? 1 : 0, isJSLog ? 1 : 0);
    if (!isJSAPI && !isJSLog) return;
    if (!message.body) {
        KESTROM_WEB_ERROR(kTag, "Exception during JSON parsing: %@", "the body is no text");
        return;
    }
    if (isJSAPI)
        handleBridgeMessage(*message.body);
    else
        handleConsoleMessage(*message.body);
}

void QANWKWebView::handleBridgeMessage(const std::string& body) {
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded()) {
        KESTROM_WEB_ERROR(kTag, "JSON parsing error: %@", "invalid JSON text");
        return;
    }
    if (!json.is_object()) {
        KESTROM_WEB_ERROR(kTag, "Invalid JSON format: expected dictionary, got %@",
                          json.type_name());
        return;
    }
    const auto name = json.value("name", nlohmann::json()).is_string()
                          ? split(json["name"].get<std::string>(), '.')
                          : std::vector<std::string>();
    const auto id = json.find("callbackId");
    const bool validId = id != json.end() && id->is_string() && !id->get<std::string>().empty();
    if (name.size() != 2 || !validId) {
        KESTROM_WEB_ERROR(
            kTag, "[JSAPI] Invalid jsapi message: %@",
            json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        return;
    }
    nlohmann::json params = nlohmann::json::array();
    if (auto found = json.find("params"); found != json.end() && found->is_array()) params = *found;
    const std::string callbackId = id->get<std::string>();
    KESTROM_WEB_INFO(kTag,
                     "[JSAPI] handleJSAPICall, module: %@, method: %@, callbackId: %@, "
                     "paramsCount: %zu",
                     name[0].c_str(), name[1].c_str(), callbackId.c_str(), params.size());
    QANJSAPIManager::sharedManager().handleJSAPICall(name[0], name[1], params, callbackId, this);
}

void QANWKWebView::handleConsoleMessage(const std::string& body) {
    const auto json = nlohmann::json::parse(body, nullptr, false);
    const auto name = json.is_object() && json.value("name", nlohmann::json()).is_string()
                          ? split(json["name"].get<std::string>(), '.')
                          : std::vector<std::string>();
    const auto params =
        json.is_object() ? json.value("params", nlohmann::json()) : nlohmann::json();
    if (name.size() != 2 || !params.is_array() || params.empty()) {
        KESTROM_WEB_ERROR(kTag, "Invalid console log message: %@", body.c_str());
        return;
    }
    const std::string line =
        params[0].is_string() ? params[0].get<std::string>() : params[0].dump();
    const std::string& level = name[1];
    const std::string whole = name[0] + "." + name[1];
    if (level == "log" || level == "info")
        KESTROM_WEB_INFO(kTag, "[%@]: %@", whole.c_str(), line.c_str());
    else if (level == "warn")
        KESTROM_WEB_WARN(kTag, "[%@]: %@", whole.c_str(), line.c_str());
    else if (level == "error")
        KESTROM_WEB_ERROR(kTag, "[%@]: %@", whole.c_str(), line.c_str());
}
