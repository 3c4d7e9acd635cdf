#pragma once
// The store's own URL scheme "qan://<module>/<cmd>?<query>": the route table, the builders the
// store navigates with, and the file routes of local package files.
//
//   QANRoutes::registerRoutes();                                       // once, at start-up
//   QANRoutes::routeURLWithModule("main", "detail", "topbar",
//                                 nlohmann::json{{"package_name", "com.example.game"}});
//   bool routed = QANRoutes::routeURL(url, RouteOrigin::OtherProcess);
//
// Navigation inside the store goes through these URLs: a builder hands the URL to the store's
// own URL handling in this process, as sent by this process, so it is routed later on the main
// thread exactly like a URL opened from outside. Each URL carries its origin: another
// program's URL cannot make an install silent, its uninstall and local-install routes ask the
// user first, and its "main/activity" page outside the store's web hosts opens in the
// desktop's browser instead. The builders encode "+" as "%2B"; the decoder reads a remaining
// "+" as a space. Routes run on the main thread; the builders may be called from any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "StorvaneApp/RouteMatcher.h"
#include "StorvaneCleaner/QANCleanFeatures.h"

class StoreShell;

class QANRoutes {
  public:
    // What the routes stand on; every empty member takes the running program's.
    struct Environment {
        StoreShell* shell = nullptr;
        // The store's URL handling in this process (the URLs count as sent by this process).
        std::function<void(const std::vector<std::string>& urls)> openOwnURLs;
        std::function<void(const std::string& url)> openInBrowser;
        // "scheme://host" of the store's web pages.
        std::function<std::vector<std::string>()> storePageHosts;
        std::function<bool(const std::string& key, bool defaultValue)> remoteSwitch;
        std::function<double()> nowMs;  // since 1970
        std::function<QANCleanFeatures()> cleanFeatures;
    };
    static void setEnvironment(Environment environment);
    static void resetEnvironment();

    static RouteMatcher& routes();
    static bool canRouteURL(const std::string& url);
    static bool routeURL(const std::string& url, RouteOrigin origin);
    static bool checkSilentModeFromURLs(const std::vector<std::string>& urls);

    // None (with an error line) for an empty module or command.
    static std::optional<std::string> urlWithModule(const std::string& module,
                                                    const std::string& cmd,
                                                    const nlohmann::json& params);
    static void routeURLWithModule(const std::string& module, const std::string& cmd,
                                   const std::optional<std::string>& source = std::nullopt,
                                   const std::optional<nlohmann::json>& params = std::nullopt);
    static void routeToSearchResultWithQuery(const std::optional<std::string>& query,
                                             const std::string& source);

    static void registerRoutes();
    static bool mainContentViewLoadWithIdentifier(const std::string& identifier,
                                                  const nlohmann::json& parameters);
    static nlohmann::json decodeURLParameters(const nlohmann::json& parameters);

    // The clean tool route's mapping.
    static long cleanToolTab(const std::optional<std::string>& tab,
                             const QANCleanFeatures& features);
    static std::string cleanToolReportAction(long tab);
    static int cleanToolEntrySource(const std::string& source);
};

class QANFileRoutes {
  public:
    static bool canHandleURL(const std::string& url);
    static bool routeURL(const std::string& url);
};
