#include "StorvaneMainWindow/TopBarWindows.h"

#include "StoreLog.h"

MessageBoxWindowController& MessageBoxWindowController::sharedController() {
    static MessageBoxWindowController controller;
    return controller;
}

void MessageBoxWindowController::showMessageBoxWindow() {
    STORE_LOG_INFO("MessageBoxWindowController", "showMessageBoxWindow: 消息盒子尚未提供，忽略");
}

void MessageBoxWindowController::closeMessageBoxWindow() {
    STORE_LOG_INFO("MessageBoxWindowController", "closeMessageBoxWindow");
}

QANFeedBackWindowController& QANFeedBackWindowController::sharedController() {
    static QANFeedBackWindowController controller;
    return controller;
}

void QANFeedBackWindowController::showFeedBackWindowWithParams(const nlohmann::json& params) {
    STORE_LOG_INFO("QANFeedBackWindowController",
                   "showFeedBackWindowWithParams: 反馈窗口尚未提供，忽略 params=%@",
                   params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

void QANFeedBackWindowController::closeFeedBackWindow() {
    STORE_LOG_INFO("QANFeedBackWindowController", "closeFeedBackWindow");
}

void DownloadBoxPopver::showWithDefault() {
    STORE_LOG_INFO("DownloadBoxPopver", "showWithDefault: 下载盒子尚未提供，忽略");
}
