#include "KestromWebView/QANJSAPIModule.h"

#include <algorithm>
#include <cstdlib>

#include "KestromWebView/QANJSAPIManager.h"
#include "KestromWebView/QANWKWebView.h"
#include "WebViewLog.h"

namespace {

constexpr const char* kTag = "QANJSAPIModule";

std::optional<nlohmann::json> parsedOfType(const nlohmann::json& value,
                                           nlohmann::json::value_t type) {
    if (value.type() == type) return value;
    if (!value.is_string()) return std::nullopt;
    auto parsed = nlohmann::json::parse(value.get<std::string>(), nullptr, false);
    if (parsed.is_discarded() || parsed.type() != type) return std::nullopt;
    return parsed;
}

}  // namespace

QANJSAPIModule::~QANJSAPIModule() = default;

QANWKWebView* QANJSAPIModule::webView() const { return webView_.data(); }

void QANJSAPIModule::sendCallback(const std::string& callbackId, const nlohmann::json& result,
                                  const QANError& error) const {
    QANJSAPIManager::sharedManager().sendCallback(callbackId, result, error, webView_.data());
}

std::optional<nlohmann::json> QANJSAPIModule::convertParam(const nlohmann::json& value,
                                                           QANJSAPIParamKind kind) {
    switch (kind) {
        case QANJSAPIParamKind::Text:
            if (value.is_null()) return std::nullopt;
            if (value.is_string()) return value;
            return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        case QANJSAPIParamKind::Number:
            if (value.is_number()) return value;
            if (value.is_string()) {
                const std::string text = value.get<std::string>();
                char* end = nullptr;
                const double number = std::strtod(text.c_str(), &end);
                return end && end != text.c_str() ? number : 0.0;
            }
            return std::nullopt;
        case QANJSAPIParamKind::Map:
            return parsedOfType(value, nlohmann::json::value_t::object);
        case QANJSAPIParamKind::List:
            return parsedOfType(value, nlohmann::json::value_t::array);
    }
    return std::nullopt;
}

void QANJSAPIModule::addListener(const std::string& eventName, const std::string& callbackId) {
    size_t total = 0;
    {
        std::lock_guard lock(mutex_);
        auto& ids = listeners_[eventName];
        ids.push_back(callbackId);
        total = ids.size();
    }
    KESTROM_WEB_INFO(kTag, "[Bridge] addListener event=%@ callbackId=%@ total=%zu",
                     eventName.c_str(), callbackId.c_str(), total);
}

void QANJSAPIModule::removeListenerWithCallbackId(const std::string& callbackId) {
    std::lock_guard lock(mutex_);
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
        auto& ids = it->second;
        if (std::find(ids.begin(), ids.end(), callbackId) == ids.end()) continue;
        ids.erase(std::remove(ids.begin(), ids.end(), callbackId), ids.end());
        KESTROM_WEB_INFO(kTag, "[Bridge] removeListener event=%@ callbackId=%@ remaining=%zu",
                         it->first.c_str(), callbackId.c_str(), ids.size());
        if (ids.empty()) listeners_.erase(it);
        return;
    }
}

void QANJSAPIModule::triggerListener(const std::string& eventName, const nlohmann::json& data,
                                     const QANError& error) {
    std::vector<std::string> ids;
    {
        std::lock_guard lock(mutex_);
        if (auto found = listeners_.find(eventName); found != listeners_.end()) ids = found->second;
    }
    KESTROM_WEB_INFO(kTag, "[Bridge] triggerListener event=%@ listenerCount=%zu hasError=%@",
                     eventName.c_str(), ids.size(), error ? "YES" : "NO");
    for (const auto& id : ids) sendCallback(id, error ? nlohmann::json() : data, error);
}

bool QANJSAPIModule::hasListenerForEvent(const std::string& eventName) const {
    if (eventName.empty()) return false;
    std::lock_guard lock(mutex_);
    auto found = listeners_.find(eventName);
    return found != listeners_.end() && !found->second.empty();
}

void QANJSAPIModule::addBlock(const std::string& name, const std::string& callbackId) {
    std::lock_guard lock(mutex_);
    blocks_[name] = callbackId;
}

void QANJSAPIModule::removeBlock(const std::string& name) {
    std::lock_guard lock(mutex_);
    blocks_.erase(name);
}

void QANJSAPIModule::triggerBlock(const std::string& name, const nlohmann::json& data,
                                  const QANError& error) {
    std::string id;
    {
        std::lock_guard lock(mutex_);
        auto found = blocks_.find(name);
        if (found == blocks_.end()) return;
        id = std::move(found->second);
        blocks_.erase(found);
    }
    sendCallback(id, error ? nlohmann::json() : data, error);
}

void QANJSAPIModule::clearAllListenersAndBlocks() {
    std::lock_guard lock(mutex_);
    listeners_.clear();
    blocks_.clear();
}
