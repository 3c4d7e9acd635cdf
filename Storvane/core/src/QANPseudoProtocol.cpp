#include "StorvaneCore/QANPseudoProtocol.h"

#include <mutex>

#include "StoreLog.h"

namespace {

constexpr const char* kTag = "QANPseudoProtocol";
constexpr const char* kScheme = "pavlow";

struct Shared {
    std::recursive_mutex pendingMutex;
    std::vector<std::string> pending;
    std::recursive_mutex listenerMutex;
    std::vector<std::weak_ptr<QANPseudoProtocol::Listener>> listeners;
};

Shared& shared() {
    static Shared state;
    return state;
}

std::string joined(const std::vector<std::string>& urls) {
    std::string text = "(";
    for (std::size_t i = 0; i < urls.size(); ++i) text += (i ? ", " : "") + urls[i];
    return text + ")";
}

// The listeners still alive; the gone ones are dropped. Called under the listener lock.
std::vector<std::shared_ptr<QANPseudoProtocol::Listener>> liveListeners() {
    auto& listeners = shared().listeners;
    std::vector<std::shared_ptr<QANPseudoProtocol::Listener>> live;
    std::erase_if(listeners, [&](const std::weak_ptr<QANPseudoProtocol::Listener>& entry) {
        if (auto listener = entry.lock()) {
            live.push_back(std::move(listener));
            return false;
        }
        return true;
    });
    return live;
}

}  // namespace

bool QANPseudoProtocol::canHandleURL(const std::string& url) {
    const std::size_t colon = url.find(':');
    return colon != std::string::npos && url.compare(0, colon, kScheme) == 0;
}

void QANPseudoProtocol::routeURLs(const std::vector<std::string>& urls) {
    std::vector<std::string> handled;
    for (const std::string& url : urls) {
        if (canHandleURL(url)) handled.push_back(url);
    }
    STORE_LOG_INFO(kTag, "opened urls: %@", joined(handled).c_str());
    std::lock_guard lock(shared().listenerMutex);
    const auto listeners = liveListeners();
    if (listeners.empty()) {
        pendingURLs(handled);
        return;
    }
    if (handled.empty()) return;
    for (const auto& listener : listeners) (*listener)(handled);
}

void QANPseudoProtocol::addListener(const std::shared_ptr<Listener>& listener) {
    if (!listener || !*listener) return;
    STORE_LOG_INFO(kTag, "add listener");
    std::lock_guard lock(shared().listenerMutex);
    const bool first = liveListeners().empty();
    shared().listeners.push_back(listener);
    if (!first) return;
    std::vector<std::string> taken;
    {
        std::lock_guard pendingLock(shared().pendingMutex);
        taken.swap(shared().pending);
    }
    STORE_LOG_INFO(kTag, "send message: %@", joined(taken).c_str());
    if (!taken.empty()) (*listener)(taken);
}

void QANPseudoProtocol::pendingURLs(const std::vector<std::string>& urls) {
    STORE_LOG_INFO(kTag, "pending urls: %@", joined(urls).c_str());
    if (urls.empty()) return;
    std::lock_guard lock(shared().pendingMutex);
    auto& pending = shared().pending;
    pending.insert(pending.end(), urls.begin(), urls.end());
    STORE_LOG_INFO(kTag, "pending urls end: %@", joined(pending).c_str());
}

void QANPseudoProtocol::resetProcessState() {
    {
        std::lock_guard lock(shared().listenerMutex);
        shared().listeners.clear();
    }
    std::lock_guard lock(shared().pendingMutex);
    shared().pending.clear();
}
