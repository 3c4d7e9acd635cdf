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
// window state is kept in memory for this process. Any thread may call.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>

#include <nlohmann/json.hpp>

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

class QANSharedAppWindowState {
  public:
    // Screen states.
    static constexpr int kNormal = 0;
    static constexpr int kMinimised = 1;
    static constexpr int kFullScreen = 2;

    struct State {
        int screenState = kNormal;
        bool onActiveSpace = true;
        bool operator==(const State&) const = default;
    };

    static QANSharedAppWindowState& sharedInstance();

    void setupWithIdentifier(const std::string& identifier);
    std::string identifier() const;
    void setScreenState(int state, const std::string& package);
    void setOnActiveSpace(bool onActiveSpace, const std::string& package);
    void removeStateForPackage(const std::string& package);
    std::optional<State> stateForPackage(const std::string& package) const;

  private:
    mutable std::mutex mutex_;
    std::string identifier_;
    std::map<std::string, State> states_;
};

class QANAppTerminator {
  public:
    static QANAppTerminator& sharedTerminator();
    // Asks the process to quit and waits up to `timeoutSeconds`; kills it only when `force`.
    // True when it is gone.
    bool terminateAppWithPID(pid_t pid, double timeoutSeconds, bool forceTerminateOnTimeout);
};
