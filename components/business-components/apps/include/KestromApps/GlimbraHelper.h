#pragma once
// The screenshot program Glimbra as the store and the health agent see it: finding it, keeping
// it running while its shortcuts are on, restarting it when the screen-recording permission
// changes, opening its features and settings by URL, and showing and switching its shortcuts.
//
//   auto& glimbra = GlimbraHelper::sharedInstance();
//   glimbra.setShortcutsEnabled(true);                 // stores, announces, starts it
//   glimbra.ensureRizaziraraRunning();                 // the health agent, periodically
//   glimbra.openAction(GlimbraActionScrollingCapture, "menubar");
//   std::string keys = glimbra.shortcutDisplayForAction(GlimbraActionRecording);  // "⌘ ⌃ R"
//
// The keep-alive and restart operations belong on the main queue; their delayed steps and
// launch completions run there too. Programs are started only when they are our own installed
// programs; the permission probe blocks its caller for up to 2 seconds.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "KestromApps/GlimbraShortcuts.h"
#include "KestromApps/QANWorkspace.h"
#include "qan/notify/distributed_notification_center.h"
#include "qan/notify/observer_token.h"

class QANMacTessel;

class GlimbraHelper {
  public:
    struct ProbeResult {
        bool launched = false;
        bool timedOut = false;
        int exitStatus = -1;
        std::string output;
        std::string error;
    };
    using ProbeRunner = std::function<ProbeResult(const std::vector<std::string>& argv,
                                                  std::chrono::milliseconds timeout)>;
    using Observer = std::function<void(const qan::notify::DistributedNotification&)>;

    // What the helper stands on; members left empty take the process's shared services.
    struct Environment {
        std::shared_ptr<QANWorkspace> workspace;
        QANMacTessel* publicStore = nullptr;
        std::optional<std::string> ownBundleIdentifier;
        std::optional<std::filesystem::path> executablePath;
        std::function<bool(const std::string& name, const std::string& userInfo)> post;
        std::function<qan::notify::ObserverToken(const std::string& name, Observer)> observe;
        std::function<double()> now;  // seconds
        std::function<void(std::function<void()>)> onMain;
        std::function<void(std::chrono::milliseconds, std::function<void()>)> afterOnMain;
        std::function<bool()> isMainThread;
        ProbeRunner runProbe;
        // Whether a path may be run: our own installed program.
        std::function<bool(const std::string& path, std::string* reason)> isOwnProgram;
    };

    static GlimbraHelper& sharedInstance();

    explicit GlimbraHelper(Environment environment);

    std::optional<std::string> rizaziraraAppURL();
    bool isRizaziraraAvailable();
    bool isRizaziraraRunning();
    static bool isShortcutToolSupported();

    void ensureRizaziraraRunning();
    void terminateRizaziraraIfRunning();
    void restartRizaziraraIfPermissionChanged();

    bool isShortcutsEnabled();
    void setShortcutsEnabled(bool enabled);
    void setShortcutsEnabled(bool enabled, bool pullUp);
    std::string shortcutDisplayForAction(int64_t action);
    bool isClipboardEnabled();

    [[nodiscard]] qan::notify::ObserverToken addShortcutsChangedObserver(Observer observer);
    void removeShortcutsChangedObserver(qan::notify::ObserverToken& token) { token.reset(); }
    [[nodiscard]] qan::notify::ObserverToken addShortcutsEnableIntentObserver(Observer observer);
    void removeShortcutsEnableIntentObserver(qan::notify::ObserverToken& token) { token.reset(); }

    void publishShortcutsSnapshotEnabled(bool enabled,
                                         const std::optional<std::string>& areaAnnotate,
                                         const std::optional<std::string>& scrollingCapture,
                                         const std::optional<std::string>& recording,
                                         const std::optional<std::string>& history,
                                         const std::optional<std::string>& clipboard,
                                         bool clipboardEnabled);

    static std::string URLForAction(int64_t action,
                                    const std::optional<std::string>& source = std::nullopt);
    static std::string settingsURL(const std::optional<std::string>& source = std::nullopt);
    static std::string clipboardSettingsURLFromSource(const std::optional<std::string>& source);
    // `url` with every "source" query item (any case) replaced by one carrying the trimmed
    // source, after the other items; unchanged for an empty source.
    static std::string qan_URLByAppendingSource(const std::optional<std::string>& source,
                                                const std::string& url);

    void openAction(int64_t action, const std::optional<std::string>& source = std::nullopt);
    void openAreaAnnotate() { openAction(GlimbraActionAreaAnnotate); }
    void openScrollingCapture() { openAction(GlimbraActionScrollingCapture); }
    void openRecording() { openAction(GlimbraActionRecording); }
    void openHistory() { openAction(GlimbraActionHistory); }
    void openClipboard() { openAction(GlimbraActionClipboard); }
    void openSettings() { openSettingsFromSource(std::nullopt); }
    void openSettingsFromSource(const std::optional<std::string>& source);
    void openClipboardSettingsFromSource(const std::optional<std::string>& source);

    // The fingerprint line the program prints for "--permission-fingerprint", or none.
    std::optional<std::string> qan_probePermissionFingerprint();

  private:
    struct KeepAlive {
        bool inFlight = false;
        double nextRetryAt = 0;
        bool awaitingStayUp = false;
        double lastLaunchAt = 0;
        long failStreak = 0;
    };

    QANMacTessel& store();
    std::vector<QANRunningApplication> runningInstances();
    bool existsAt(const std::optional<std::string>& location);
    void noteEnsureFailure(const std::string& reason);
    void qan_restartRizazirara();
    void qan_launchRizaziraraNewInstance();
    void qan_openURL(const std::string& url);
    void runOnMainNowOrLater(std::function<void()> task);

    Environment env_;
    std::mutex stateMutex_;
    KeepAlive state_;
};
