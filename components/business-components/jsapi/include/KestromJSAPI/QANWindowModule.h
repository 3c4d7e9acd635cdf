#pragma once
// Page module "window": the page's own window (geometry, minimise, hide, close, front), other
// web windows of the process by window id (open, close, exists, geometry, scroll, refresh,
// error page), and broadcasts that reach the web view of a window id in every process.
//
//   page: macQANJsbridge.postMessage('{"name":"window.Move","params":[100,800],"callbackId":"m"}')
//   page: ...'{"name":"window.Broadcast","params":["w2",{"k":1}],"callbackId":"b"}'
//   // every process: the page of the view registered as "w2" receives
//   //   {"k":1,"win_id":"w2"} on its AddBroadcastListener callback ids
//
// Geometry records are {"x", "y" = top edge, "w", "h"} in the design's coordinates (origin
// bottom-left of the primary screen, y up; QANScreenGeometry). Broadcasts travel as the
// distributed notification "QANJSBProcessNotification"; a broadcast without a window id
// reaches no page. A page that listens also hears the store's in-process
// "QANAppsNewDownloadingOrInstalling" as {"eventName": "ADD_NEW_DOWNLOAD_TASK", "data":
// {"pkgname", "context"}}. The store adds methods of its own to this module
// (QANJSAPIManager::extendModuleClass). GUI thread only.

#include <string>

#include <nlohmann/json.hpp>

#include "KestromWebView/QANJSAPIModule.h"
#include "qan/notify/observer_token.h"

class QWidget;

// Between the pages of every process: user info = the broadcast record (JSON object text).
inline constexpr const char* QANJSBProcessNotification = "QANJSBProcessNotification";
// Posted in-process by the store when a download or install starts; user info "pkgName" and
// "apkInfo" (the app's state map as JSON object text).
inline constexpr const char* QANAppsNewDownloadingOrInstallingNotification =
    "QANAppsNewDownloadingOrInstalling";

class QANWindowModule : public QANJSAPIModule {
  public:
    static constexpr const char* kBroadcastEvent = "broadcastEvent";

    static std::string moduleName() { return "window"; }
    static void declarePageMethods(QANJSAPIPageMethods<QANWindowModule>& methods);

    ~QANWindowModule() override;

    // The window that shows this module's web view, or null once the view is gone.
    QWidget* callerWindow() const;

  private:
    void getWebWindowId(const nlohmann::json& params, const std::string& callbackId);
    void getApiList(const nlohmann::json& params, const std::string& callbackId);
    void showTop(const nlohmann::json& params, const std::string& callbackId);
    void minimize(const nlohmann::json& params, const std::string& callbackId);
    void close(const nlohmann::json& params, const std::string& callbackId);
    void hide(const nlohmann::json& params, const std::string& callbackId);
    void isMaximize(const nlohmann::json& params, const std::string& callbackId);
    void openWebview(const nlohmann::json& params, const std::string& callbackId);
    void closeWebview(const nlohmann::json& params, const std::string& callbackId);
    void isWebViewExits(const nlohmann::json& params, const std::string& callbackId);
    void geometry(const nlohmann::json& params, const std::string& callbackId);
    void getAppMainWindowGeometry(const nlohmann::json& params, const std::string& callbackId);
    void move(const nlohmann::json& params, const std::string& callbackId);
    void resize(const nlohmann::json& params, const std::string& callbackId);
    void broadcast(const nlohmann::json& params, const std::string& callbackId);
    void addBroadcastListener(const nlohmann::json& params, const std::string& callbackId);
    void notifyWebScrollPosition(const nlohmann::json& params, const std::string& callbackId);
    void refreshPage(const nlohmann::json& params, const std::string& callbackId);
    void updateLastRequestUrl(const nlohmann::json& params, const std::string& callbackId);
    void webCallErrorPage(const nlohmann::json& params, const std::string& callbackId);

    void receiveBroadcast(const std::string& userInfo);
    void receiveNewDownload(const std::string& packageName, const std::string& apkInfo);
    // The caller's own view, looked up again by its window id.
    QANWKWebView* registeredCallerView() const;

    qan::notify::ObserverToken broadcastToken_;
    qan::notify::ObserverToken newDownloadToken_;
};
