#include "KestromJSAPI/QANWindowModule.h"

#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

#include "JSAPILog.h"
#include "KestromJSAPI/QANScreenGeometry.h"
#include "KestromJSAPI/QANWebWindowController.h"
#include "KestromWebView/QANJSAPIManager.h"
#include "KestromWebView/QANWKWebView.h"
#include "KestromWebView/QANWebViewManager.h"
#include "qan/notify/distributed_notification_center.h"
#include "qan/notify/notification_center.h"

namespace {

constexpr const char* kTag = "QANWindowModule";

QANWebViewManager& registry() { return QANWebViewManager::sharedManager(); }

void bringToFront(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

// The frame a window gets for a new frame given in Qt's coordinates (frame margins kept).
void setFrame(QWidget* window, const QRect& frame) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins margins(inner.left() - outer.left(), inner.top() - outer.top(),
                           outer.right() - inner.right(), outer.bottom() - inner.bottom());
    window->setGeometry(frame.marginsRemoved(margins));
}

}  // namespace

void QANWindowModule::declarePageMethods(QANJSAPIPageMethods<QANWindowModule>& methods) {
    methods.add("GetWebWindowId", &QANWindowModule::getWebWindowId)
        .add("GetApiList", &QANWindowModule::getApiList)
        .add("ShowTop", &QANWindowModule::showTop)
        .add("minimize", &QANWindowModule::minimize)
        .add("close", &QANWindowModule::close)
        .add("Hide", &QANWindowModule::hide)
        .add("IsMaximize", &QANWindowModule::isMaximize)
        .add("OpenWebview", &QANWindowModule::openWebview)
        .add("CloseWebview", &QANWindowModule::closeWebview)
        .add("IsWebViewExits", &QANWindowModule::isWebViewExits)
        .add("Geometry", &QANWindowModule::geometry)
        .add("GetAppMainWindowGeometry", &QANWindowModule::getAppMainWindowGeometry)
        .add("Move", &QANWindowModule::move)
        .add("Resize", &QANWindowModule::resize)
        .add("Broadcast", &QANWindowModule::broadcast)
        .add("AddBroadcastListener", &QANWindowModule::addBroadcastListener)
        .add("NotifyWebScrollPosition", &QANWindowModule::notifyWebScrollPosition)
        .add("RefreshPage", &QANWindowModule::refreshPage)
        .add("UpdateLastRequestUrl", &QANWindowModule::updateLastRequestUrl)
        .add("WebCallErrorPage", &QANWindowModule::webCallErrorPage);
}

QANWindowModule::~QANWindowModule() {
    broadcastToken_.reset();
    newDownloadToken_.reset();
    JSAPI_INFO(kTag, "QANWindowModule dealloc - 已安全移除所有通知观察者");
}

QWidget* QANWindowModule::callerWindow() const {
    QANWKWebView* view = webView();
    return view ? view->window() : nullptr;
}

QANWKWebView* QANWindowModule::registeredCallerView() const {
    QANWKWebView* view = webView();
    return view ? registry().webViewForWindowId(view->config().windowId) : nullptr;
}

void QANWindowModule::getWebWindowId(const nlohmann::json&, const std::string& callbackId) {
    if (QANWKWebView* view = webView()) sendCallback(callbackId, view->config().windowId);
}

void QANWindowModule::getApiList(const nlohmann::json&, const std::string& callbackId) {
    QANWKWebView* view = webView();
    if (!view) return;
    auto& manager = QANJSAPIManager::sharedManager();
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, module] : manager.allModulesForWebView(view)) {
        nlohmann::json entry = {{"module_name", name}};
        if (auto apis = manager.pageMethodNames(name); !apis.empty()) entry["apis"] = apis;
        list.push_back(std::move(entry));
    }
    sendCallback(callbackId, list);
}

void QANWindowModule::showTop(const nlohmann::json&, const std::string&) {
    if (QWidget* window = callerWindow()) bringToFront(window);
}

void QANWindowModule::minimize(const nlohmann::json&, const std::string&) {
    if (QWidget* window = callerWindow()) window->showMinimized();
}

void QANWindowModule::close(const nlohmann::json&, const std::string&) {
    if (QWidget* window = callerWindow()) window->close();
}

void QANWindowModule::hide(const nlohmann::json&, const std::string&) {
    if (QWidget* window = callerWindow()) window->hide();
}

void QANWindowModule::isMaximize(const nlohmann::json&, const std::string& callbackId) {
    if (QWidget* window = callerWindow())
        sendCallback(callbackId, window->isMaximized() ? "1" : "0");
}

void QANWindowModule::openWebview(const nlohmann::json& params, const std::string& callbackId) {
    // An unreadable request has been answered -10024; no empty window is opened for it.
    auto object = param<JSWebViewObject>(params, 0, callbackId);
    QANWKWebView* caller = webView();
    if (!object || !caller) return;
    object->process = caller->config().processName;
    const std::string windowId = object->winId.value_or("");
    if (QANWKWebView* open = registry().webViewForWindowId(windowId)) {
        JSAPI_INFO(kTag, "window %@ is open already, bringing it to the front", windowId.c_str());
        bringToFront(open->window());
        return;
    }
    auto* controller = new QANWebWindowController(*object, caller->window());
    controller->showWindow();
}

void QANWindowModule::closeWebview(const nlohmann::json& params, const std::string& callbackId) {
    const std::string windowId = param<std::string>(params, 0, callbackId).value_or("");
    QANWKWebView* target = registry().webViewForWindowId(windowId);
    if (!target) target = webView();
    if (!target) return;
    QWidget* window = target->window();
    if (auto* controller =
            window->findChild<QANWebWindowController*>(QString(), Qt::FindDirectChildrenOnly))
        controller->detachFromParent();
    const std::string targetId = target->config().windowId;
    window->close();
    registry().removeWebViewForWindowId(targetId);
}

void QANWindowModule::isWebViewExits(const nlohmann::json& params, const std::string& callbackId) {
    const auto windowId = param<std::string>(params, 0, callbackId);
    const bool exists = windowId && registry().webViewForWindowId(*windowId);
    JSAPI_INFO(kTag, "调用查询window:  %@是否存在:%d", windowId.value_or("").c_str(), exists);
    sendCallback(callbackId, {{"exist", exists ? 1 : 0}});
}

void QANWindowModule::geometry(const nlohmann::json& params, const std::string& callbackId) {
    const std::string windowId = param<std::string>(params, 0, callbackId).value_or("");
    QANWKWebView* target = registry().webViewForWindowId(windowId);
    if (!target) target = webView();
    if (!target) return;
    sendCallback(callbackId, QANScreenGeometry::geometryRecord(target->window()->frameGeometry()));
}

void QANWindowModule::getAppMainWindowGeometry(const nlohmann::json&,
                                               const std::string& callbackId) {
    if (QWidget* window = callerWindow())
        sendCallback(callbackId, QANScreenGeometry::geometryRecord(window->frameGeometry()));
}

void QANWindowModule::move(const nlohmann::json& params, const std::string& callbackId) {
    const double x = param<double>(params, 0, callbackId).value_or(0);
    const double top = param<double>(params, 1, callbackId).value_or(0);
    QWidget* window = callerWindow();
    if (!window) return;
    const QRect frame = window->frameGeometry();
    // The left edge at x and the top edge at y: the frame's origin is (x, y - height).
    const QRect target = QANScreenGeometry::fromDesign(
        QRectF(x, top - frame.height(), frame.width(), frame.height()));
    window->move(target.topLeft());
    bringToFront(window);
    sendCallback(callbackId, nullptr);
}

void QANWindowModule::resize(const nlohmann::json& params, const std::string& callbackId) {
    const double width = param<double>(params, 0, callbackId).value_or(0);
    const double height = param<double>(params, 1, callbackId).value_or(0);
    QWidget* window = callerWindow();
    if (!window) return;
    // About the centre: the same in either coordinate system.
    const QRectF frame = window->frameGeometry();
    const QRectF resized(frame.x() + (frame.width() - width) / 2,
                         frame.y() + (frame.height() - height) / 2, width, height);
    setFrame(window, resized.toRect());
    window->repaint();
    sendCallback(callbackId, nullptr);
}

void QANWindowModule::broadcast(const nlohmann::json& params, const std::string& callbackId) {
    JSAPI_INFO(kTag, "Broadcast: %@", params.dump().c_str());
    const std::string windowId = param<std::string>(params, 0, callbackId).value_or("");
    auto data = param<nlohmann::json>(params, 1, callbackId, QANJSAPIParamKind::Map);
    if (!data) return;
    if (!windowId.empty()) (*data)["win_id"] = windowId;
    std::string error;
    if (!qan::notify::DistributedNotificationCenter::defaultCenter().post(QANJSBProcessNotification,
                                                                          data->dump(), &error))
        JSAPI_ERROR(kTag, "Broadcast not posted: %@", error.c_str());
}

void QANWindowModule::addBroadcastListener(const nlohmann::json&, const std::string& callbackId) {
    addListener(kBroadcastEvent, callbackId);
    if (broadcastToken_.active()) return;
    broadcastToken_ = qan::notify::DistributedNotificationCenter::defaultCenter().addObserver(
        QANJSBProcessNotification, [this](const qan::notify::DistributedNotification& note) {
            receiveBroadcast(note.userInfo);
        });
    newDownloadToken_ = qan::notify::NotificationCenter::defaultCenter().addObserver(
        QANAppsNewDownloadingOrInstallingNotification,
        [this](const qan::notify::Notification& note) {
            const auto package = note.userInfo.find("pkgName");
            const auto info = note.userInfo.find("apkInfo");
            if (package == note.userInfo.end()) return;
            receiveNewDownload(package->second,
                               info == note.userInfo.end() ? std::string() : info->second);
        });
}

void QANWindowModule::receiveBroadcast(const std::string& userInfo) {
    QANWKWebView* view = webView();
    if (!view) {
        JSAPI_INFO(kTag,
                   "receiveBroadcastNotification: self or webView is nil, ignoring notification");
        return;
    }
    JSAPI_INFO(kTag, "Received Broadcast: %@", userInfo.c_str());
    const auto info = nlohmann::json::parse(userInfo, nullptr, false);
    if (!info.is_object()) return;
    const auto target = info.find("win_id");
    if (target == info.end() || !target->is_string()) return;
    if (registry().webViewForWindowId(target->get<std::string>()) != view) return;
    triggerListener(kBroadcastEvent, info);
}

void QANWindowModule::receiveNewDownload(const std::string& packageName,
                                         const std::string& apkInfo) {
    if (packageName.empty()) return;
    JSAPI_INFO(kTag, "web-Received NewDownload: %@", packageName.c_str());
    auto context = nlohmann::json::parse(apkInfo, nullptr, false);
    if (!context.is_object()) context = nlohmann::json::object();
    triggerListener(kBroadcastEvent, {{"eventName", "ADD_NEW_DOWNLOAD_TASK"},
                                      {"data", {{"pkgname", packageName}, {"context", context}}}});
}

void QANWindowModule::notifyWebScrollPosition(const nlohmann::json& params,
                                              const std::string& callbackId) {
    const auto windowId = param<std::string>(params, 0, callbackId);
    const double position = param<double>(params, 1, callbackId).value_or(0);
    if (!windowId) return;
    if (QANWKWebView* target = registry().webViewForWindowId(*windowId))
        target->jsNotifyWebScrollPosition(position);
}

void QANWindowModule::refreshPage(const nlohmann::json&, const std::string&) {
    if (QANWKWebView* view = registeredCallerView()) view->reTry();
}

void QANWindowModule::updateLastRequestUrl(const nlohmann::json& params,
                                           const std::string& callbackId) {
    JSAPI_INFO(kTag, "收到前端调用UpdateLastRequestUrl");
    QANWKWebView* view = webView();
    std::string url = param<std::string>(params, 0, callbackId).value_or("");
    if (!view) return;
    if (url.empty()) url = view->wkWebView()->url().toString().toStdString();
    JSAPI_INFO(kTag, "前端期望更新上一次请求的url：%@", url.c_str());
    if (url.rfind("file://", 0) == 0 || url.find("errorPage.html") != std::string::npos) return;
    if (QANWKWebView* registered = registeredCallerView()) {
        JSAPI_INFO(kTag, "windowId:%@ 对应的webview存在，开始更新url：%@",
                   registered->config().windowId.c_str(), url.c_str());
        registered->updateLastRequestURL(QUrl(QString::fromStdString(url)));
    }
}

void QANWindowModule::webCallErrorPage(const nlohmann::json&, const std::string&) {
    JSAPI_INFO(kTag, "收到前端调用WebCallErrorPage");
    if (QANWKWebView* view = registeredCallerView()) view->doLoadOfflineWebFile(std::nullopt);
}
