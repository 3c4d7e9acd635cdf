#include "StorvaneEngine/EngineWindows.h"

#include "StoreLog.h"

QANSteamLoginWindowController& QANSteamLoginWindowController::sharedController() {
    static QANSteamLoginWindowController controller;
    return controller;
}

void QANSteamLoginWindowController::preloadSteamLoginWebView() {
    STORE_LOG_INFO("QANSteamLoginWindowController", "preloadSteamLoginWebView");
}

void QANSteamLoginWindowController::showSteamLoginWindow() {
    STORE_LOG_INFO("QANSteamLoginWindowController",
                   "showSteamLoginWindow: the binding window is not built yet");
}

void QANSteamLoginWindowController::closeSteamLoginWindow() {
    STORE_LOG_INFO("QANSteamLoginWindowController", "closeSteamLoginWindow");
}

QANDomainProbeBridge& QANDomainProbeBridge::sharedInstance() {
    static QANDomainProbeBridge bridge;
    return bridge;
}

void QANDomainProbeBridge::dispatchTicket(const std::string& ticket) {
    Listener listener;
    {
        std::lock_guard lock(mutex_);
        if (!listener_) {
            pending_.push_back(ticket);
            STORE_LOG_INFO("QANDomainProbeBridge", "[域名探测] ticket kept until the page listens");
            return;
        }
        listener = listener_;
    }
    listener(ticket);
}

void QANDomainProbeBridge::setListener(Listener listener) {
    std::vector<std::string> pending;
    {
        std::lock_guard lock(mutex_);
        listener_ = listener;
        if (listener_) pending.swap(pending_);
    }
    for (const std::string& ticket : pending) listener(ticket);
}

std::vector<std::string> QANDomainProbeBridge::pendingTickets() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

void QANDomainProbeBridge::reset() {
    std::lock_guard lock(mutex_);
    listener_ = nullptr;
    pending_.clear();
}
