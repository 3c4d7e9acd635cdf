#pragma once
// The store's controller of the Android and Windows engines, as the start-up sequence, the IPC
// actions and the menus reach it.
//
//   EngineModule::sharedInstance().setCanStartEngine(true);     // after the start-up update check
//   EngineModule::sharedInstance().handleEngineIsReady(false, versions, reportUUID);
//   fetchEngineInstalledApps();                                 // "fetchInstalledApps" to "engine"
//
// Readiness, exits and the installed-app queries are handled here; starting, restarting and
// quitting the engine programs come with the engine management subsystem: until then a start
// or quit request is logged and answered at once (the stand-in engines join the service by
// themselves). Any thread may call.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// Local notification posted on the main queue once an engine announced itself ready.
inline constexpr const char* kEngineIsReadyNotification = "kEngineIsReadyNotification";
// Local notification posted on the main queue when an engine process has gone; user info
// {"engineType": "0" Android or "1" Windows}.
inline constexpr const char* kEngineThreadIsExitedNotification =
    "kEngineThreadIsExitedNotification";

class EngineModule {
  public:
    // Engine types.
    static constexpr int64_t kApkEngine = 0;
    static constexpr int64_t kExeEngine = 1;

    using Callback = std::function<void(int code, const std::string& message)>;

    static EngineModule& sharedInstance();

    void refreshEngineBootInfo();
    void setCanStartEngine(bool canStart);
    bool canStartEngine() const { return canStartEngine_.load(); }
    void startEngine(bool isExeEngine, const std::string& source, bool allowBackgroundStart,
                     Callback callback);
    void quitEngine(int64_t engineType, Callback callback);

    // For the Android engine keeps "emuVersionCode" and "minVmsDtaSupportEngineVersionCode" in
    // the key-value store and "versionCode" in the user defaults as
    // "vmsDtaMatchedEngineVersionCode"; asks the engine for its installed apps, posts
    // kEngineIsReadyNotification and reports "engine_ready".
    void handleEngineIsReady(bool isExeEngine, const std::optional<nlohmann::json>& versionInfo,
                             const std::string& reportUUID);
    void handleEngineProcessExited(bool isExeEngine);
    bool isEngineUsable(bool isExeEngine) const;
    // The free memory recorded when the start with that report id began; 0 when unknown.
    int64_t getLaunchAvailableMemoryForReportUUID(const std::string& reportUUID) const;
    void recordLaunchAvailableMemory(const std::string& reportUUID, int64_t bytes);

    // Back to the start values (fixtures reset what they change).
    void reset();

  private:
    std::atomic<bool> canStartEngine_{false};
    std::atomic<bool> apkEngineUsable_{false};
    std::atomic<bool> exeEngineUsable_{false};
    mutable std::mutex mutex_;
    std::map<std::string, int64_t> launchMemory_;
};

// "fetchInstalledApps" to the Android and to the Windows engine.
void fetchEngineInstalledApps();
void fetchWineInstalledApps();
