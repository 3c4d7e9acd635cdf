#pragma once
// The configuration of one product web view: which program side owns it, its window id, and
// where the headers of the loads it starts come from.
//
//   auto config = QANWKWebViewConfig::initWithProcess("appstore", "main_window");
//   config.requestHeadersBlock = [] { return QANHeaderMap{{"QAN-Client-Info", info()}}; };
//   QANWKWebViewConfig::setGlobalRequestHeadersBlock(
//       [](const std::string& windowId) { return clientInfoHeader(windowId); });
//
// A view takes its per-view block when set, else the global one called with its window id;
// only http and https loads get headers, and only entries whose name and value are non-empty.
// Main thread only.

#include <functional>
#include <map>
#include <string>

using QANHeaderMap = std::map<std::string, std::string>;

struct QANWKWebViewConfig {
    using RequestHeadersBlock = std::function<QANHeaderMap()>;
    using GlobalRequestHeadersBlock = std::function<QANHeaderMap(const std::string& windowId)>;

    // Names the view and its window to the page API, the registry and the header blocks.
    std::string windowId;
    // The process side that owns the view: "appstore", "service", "com.velmora.qanmac.app", or
    // the opening page's process for windows that pages open.
    std::string processName;
    RequestHeadersBlock requestHeadersBlock;

    // An empty window id is replaced by a new UUID in upper-case 36-character form.
    static QANWKWebViewConfig initWithProcess(const std::string& processName,
                                              const std::string& windowId);

    // The process-wide block; an empty function removes it.
    static void setGlobalRequestHeadersBlock(GlobalRequestHeadersBlock block);
    static GlobalRequestHeadersBlock globalRequestHeadersBlock();

    // The headers a load of this view carries: the per-view block's, else the global block's.
    QANHeaderMap requestHeaders() const;
};
