#pragma once
// The store's pieces of the page kit and the web environment that its start-up and windows
// reach: the player kit's set-up, the client headers of store web pages, the cached web
// views, the shared window-state record and the polite termination of another app.
//
//   QANVideoConfig::initSDK();
//   QANSharedAppWindowState::sharedInstance().setupWithIdentifier("com.velmora.qanmac");
//   QANSharedAppWindowState::sharedInstance().setScreenState(2, "com.velmora.qanmac");
//
// The player kit and the cached pages come with their subsystems and only log until then. The
// window state is libKestrom's shared-memory record (KestromWindowState). Any thread may call.

#include <optional>
#include <string>
#include <sys/types.h>

#include <nlohmann/json.hpp>

#include "KestromWindowState/QANSharedAppWindowState.h"

class QANVideoConfig {
  public:
    static void initSDK();
};

class QANWebViewInitialInfo {
  public:
    // The client-information headers of a store web page's requests; none are added yet.
    static nlohmann::json buildHeadersWithWindowId(const std::string& windowId,
                                                   const std::optional<nlohmann::json>& windowInfo);
};

class WebViewCacheManager {
  public:
    static WebViewCacheManager& sharedManager();
    void preloadWebViews();
};

class QANAppTerminator {
  public:
    static QANAppTerminator& sharedTerminator();
    // Asks the process to quit and waits up to `timeoutSeconds`; kills it only when `force`.
    // True when it is gone.
    bool terminateAppWithPID(pid_t pid, double timeoutSeconds, bool forceTerminateOnTimeout);
};
