#include "StorvaneApp/RouteMatcher.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::optional<std::string> patternOf(const StoreURL& url) {
    const std::vector<std::string> components = url.pathComponents();
    if (url.host.empty() || components.size() != 1) return std::nullopt;
    return lower(url.host) + "/" + lower(components.front());
}

}  // namespace

RouteMatcher& RouteMatcher::routesForScheme(const std::string& scheme) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<RouteMatcher>> tables;
    std::lock_guard lock(mutex);
    auto& table = tables[lower(scheme)];
    if (!table) table = std::make_unique<RouteMatcher>();
    return *table;
}

bool RouteMatcher::routeURL(const std::string& text, RouteOrigin origin) {
    const std::optional<StoreURL> url = StoreURL::parse(text);
    if (!url) return false;
    return routesForScheme(url->scheme).route(*url, origin);
}

bool RouteMatcher::canRouteURL(const std::string& text) {
    const std::optional<StoreURL> url = StoreURL::parse(text);
    return url && routesForScheme(url->scheme).hasRouteForURL(*url);
}

nlohmann::json RouteMatcher::parametersOf(const StoreURL& url) {
    nlohmann::json parameters = nlohmann::json::object();
    for (const auto& [name, value] : url.rawQueryItems()) {
        const std::string text = value.value_or("");
        auto existing = parameters.find(name);
        if (existing == parameters.end()) {
            parameters[name] = text;
        } else if (existing->is_array()) {
            existing->push_back(text);
        } else {
            *existing = nlohmann::json::array({*existing, text});
        }
    }
    return parameters;
}

void RouteMatcher::addRoute(const std::string& pattern, Handler handler) {
    std::lock_guard lock(mutex_);
    const std::string key = lower(pattern);
    if (routes_.count(key) == 0) patterns_.push_back(pattern);
    routes_[key] = std::move(handler);
}

std::optional<RouteMatcher::Handler> RouteMatcher::handlerFor(const StoreURL& url) const {
    const std::optional<std::string> pattern = patternOf(url);
    if (!pattern) return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto found = routes_.find(*pattern);
    if (found == routes_.end()) return std::nullopt;
    return found->second;
}

bool RouteMatcher::hasRouteForURL(const StoreURL& url) const { return handlerFor(url).has_value(); }

bool RouteMatcher::route(const StoreURL& url, RouteOrigin origin) const {
    const std::optional<Handler> handler = handlerFor(url);
    if (!handler || !*handler) return false;
    RouteRequest request{url, parametersOf(url), origin};
    return (*handler)(request);
}

std::vector<std::string> RouteMatcher::patterns() const {
    std::lock_guard lock(mutex_);
    return patterns_;
}

void RouteMatcher::removeAllRoutes() {
    std::lock_guard lock(mutex_);
    routes_.clear();
    patterns_.clear();
}
