#pragma once
// The store's URL route matcher: one table of routes per scheme, each route registered under
// "<module>/<command>" with a handler that gets the URL's query parameters and says whether it
// handled the URL.
//
//   RouteMatcher& qan = RouteMatcher::routesForScheme("qan");
//   qan.addRoute("main/show", [](const RouteRequest& request) { return true; });
//   bool routed = RouteMatcher::routeURL(url, RouteOrigin::OtherProcess);
//
// A URL matches "<module>/<command>" when its host is the module and its path is exactly one
// component, the command (both compared without regard to letter case, the command
// percent-decoded). The parameters are the raw (still percent-encoded) query items by name: a
// value as a string, a name given several times as an array of its values in order, a name
// without "=" as an empty string. A later route with the same pattern replaces the earlier
// one. Any thread may register or route; a handler runs on the routing thread, without the
// table's lock held.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "StorvaneApp/StoreURL.h"

// Who opened a URL. Another program's URL may not do everything the store's own may.
enum class RouteOrigin { ThisProcess, OtherProcess };

struct RouteRequest {
    StoreURL url;
    nlohmann::json parameters;  // object: name -> string, or array of strings
    RouteOrigin origin = RouteOrigin::OtherProcess;
};

class RouteMatcher {
  public:
    using Handler = std::function<bool(const RouteRequest& request)>;

    // The process-wide table of `scheme` (lower case), created on first use.
    static RouteMatcher& routesForScheme(const std::string& scheme);
    // Routes `url` through the table of its scheme; false when the URL does not parse, no
    // table or route matches, or the handler answered false.
    static bool routeURL(const std::string& url, RouteOrigin origin);
    static bool canRouteURL(const std::string& url);
    // The raw parameters of a URL as a handler receives them.
    static nlohmann::json parametersOf(const StoreURL& url);

    void addRoute(const std::string& pattern, Handler handler);
    bool hasRouteForURL(const StoreURL& url) const;
    bool route(const StoreURL& url, RouteOrigin origin) const;
    std::vector<std::string> patterns() const;
    // Forgets every route (fixtures reset what they change).
    void removeAllRoutes();

  private:
    std::optional<Handler> handlerFor(const StoreURL& url) const;

    mutable std::mutex mutex_;
    std::map<std::string, Handler> routes_;  // lower-cased pattern -> handler
    std::vector<std::string> patterns_;      // as registered, in order
};
