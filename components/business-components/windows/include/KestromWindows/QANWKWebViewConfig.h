#pragma once
// The configuration of one product web view: which program it runs in and which window it
// belongs to.
//
//   auto config = QANWKWebViewConfig::initWithProcess("appstore", "login");

#include <string>

struct QANWKWebViewConfig {
    std::string processName;
    std::string windowId;

    // An empty window id is replaced by a new UUID text.
    static QANWKWebViewConfig initWithProcess(const std::string& processName,
                                              const std::string& windowId);
};
