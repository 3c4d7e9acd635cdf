#include "ProxyEnvironment.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "UrlParts.h"

namespace qanmac_http {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const char* firstSet(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return nullptr;
}

bool excluded(const std::string& host) {
    const char* list = firstSet({"no_proxy", "NO_PROXY"});
    if (!list) return false;
    std::stringstream entries(list);
    std::string entry;
    const std::string name = lower(host);
    while (std::getline(entries, entry, ',')) {
        entry.erase(std::remove_if(entry.begin(), entry.end(),
                                   [](unsigned char c) { return std::isspace(c); }),
                    entry.end());
        entry = lower(entry);
        if (entry == "*") return true;
        if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
        if (entry.empty()) continue;
        if (name == entry) return true;
        if (name.size() > entry.size() && name.ends_with(entry) &&
            name[name.size() - entry.size() - 1] == '.') {
            return true;
        }
    }
    return false;
}

}  // namespace

bool usesEnvironmentProxy(const std::string& url) {
    const bool https = url.starts_with("https:") || url.starts_with("HTTPS:");
    const char* proxy = https ? firstSet({"https_proxy", "HTTPS_PROXY"}) : firstSet({"http_proxy"});
    if (!proxy) proxy = firstSet({"all_proxy", "ALL_PROXY"});
    // Only parse the URL when a proxy is configured at all.
    return proxy != nullptr && !excluded(splitUrl(url).host);
}

}  // namespace qanmac_http
