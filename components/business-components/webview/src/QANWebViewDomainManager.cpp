#include "KestromWebView/QANWebViewDomainManager.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "AsciiLower.h"
#include "KestromWebView/QANWebViewSettings.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"

using kestrom::webview::asciiLower;

namespace {

constexpr const char* kWhiteListKey = "jsapi_domain_white_list";

struct DomainState {
    std::mutex mutex;
    QANWebViewDomainManager::WhiteListProvider provider;
    std::vector<std::string> cachedFor;  // the list the cached answers were made from
    std::map<std::string, bool> cache;
};

DomainState& state() {
    static DomainState domainState;
    return domainState;
}

std::vector<std::string> remoteWhiteList(const std::string& defaultDomain) {
    const nlohmann::json fallback = nlohmann::json::array({defaultDomain});
    auto& config = QANMacLoderoConfig::sharedInstance();
    // Before set-up the configuration would only log that it is not ready.
    const auto value = config.hasInit() ? config.arrayValueWithKey(kWhiteListKey, fallback)
                                        : std::optional<nlohmann::json>(fallback);
    std::vector<std::string> domains;
    if (value && value->is_array()) {
        for (const auto& item : *value)
            if (item.is_string()) domains.push_back(item.get<std::string>());
    }
    return domains;
}

bool matches(const std::string& host, const std::vector<std::string>& domains) {
    for (const auto& entry : domains) {
        if (entry.empty()) continue;
        const std::string domain = asciiLower(entry);
        if (host == domain) return true;
        if (host.size() > domain.size() &&
            host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
            host[host.size() - domain.size() - 1] == '.')
            return true;
    }
    return false;
}

}  // namespace

std::string QANWebViewDomainManager::defaultDomain() {
    return QANWebViewSettings::current().defaultDomain;
}

std::vector<std::string> QANWebViewDomainManager::whiteListDomains() {
    WhiteListProvider provider;
    {
        std::lock_guard lock(state().mutex);
        provider = state().provider;
    }
    std::vector<std::string> domains = provider ? provider() : remoteWhiteList(defaultDomain());
    // The loopback stand-in backend serves the store's pages when one is set.
    const std::string loopback = QANWebViewSettings::current().loopbackHost;
    if (!loopback.empty()) {
        const QUrl standIn(QString::fromStdString("http://" + loopback));
        if (!standIn.host().isEmpty()) domains.push_back(standIn.host().toStdString());
    }
    return domains;
}

bool QANWebViewDomainManager::isHostInWhiteList(const std::string& host) {
    if (host.empty()) return false;
    const std::string key = asciiLower(host);
    const auto domains = whiteListDomains();
    auto& domainState = state();
    std::lock_guard lock(domainState.mutex);
    if (domains != domainState.cachedFor) {
        domainState.cache.clear();
        domainState.cachedFor = domains;
    }
    if (auto found = domainState.cache.find(key); found != domainState.cache.end())
        return found->second;
    const bool answer = matches(key, domains);
    domainState.cache[key] = answer;
    return answer;
}

void QANWebViewDomainManager::clearCache() {
    std::lock_guard lock(state().mutex);
    state().cache.clear();
}

bool QANWebViewDomainManager::isTrustedOrigin(const QUrl& origin) {
    const QString scheme = origin.scheme().toLower();
    const std::string host = origin.host().toStdString();
    if (scheme == QLatin1String("https")) return isHostInWhiteList(host);
    if (scheme != QLatin1String("http")) return false;
    const std::string loopback = QANWebViewSettings::current().loopbackHost;
    if (loopback.empty() || host.empty()) return false;
    const int port = origin.port(80);
    return asciiLower(loopback) == asciiLower(host) + ":" + std::to_string(port);
}

void QANWebViewDomainManager::setWhiteListProvider(WhiteListProvider provider) {
    std::lock_guard lock(state().mutex);
    state().provider = std::move(provider);
    state().cache.clear();
}
