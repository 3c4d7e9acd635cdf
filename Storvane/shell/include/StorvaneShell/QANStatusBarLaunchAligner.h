#pragma once
// The status bar's part of each launch: the settings set up the health agent's status item
// (once migrating its default to on), the store then sets up its own tray item, and two rules
// may switch the screenshot shortcut tools on where they were never set. Also records the
// health agent's request to be restarted after its upgrade, for the background service.
//
//   QANStatusBarLaunchAligner::alignOnLaunch();               // right after loadConfig
//   QANStatusBarLaunchAligner::watchHealthUpgradeRelaunch();  // after the SDK set-up
//
// Before the migration has run, and with the health item off, the launch waits for the remote
// configuration (5 s) before deciding; otherwise it sets up at once and runs the shortcut
// rules 5 s later. Missing remote values take their defaults: the item is switched on
// silently at the migration, kept hidden when that happens in a background launch, and the
// shortcut tools stay as they are. Main thread; the delays run on the main queue.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class QANMacTessel;

class QANStatusBarLaunchAligner {
  public:
    static constexpr const char* kTag = "QANStatusBarLaunchAligner";
    static constexpr const char* kMigratedKey = "statusBarDefaultOnMigratedV1";
    static constexpr const char* kHealthStatusKey = "showComputerHealthStatusKey";
    static constexpr const char* kShortcutsEnabledKey = "rizazirara.shortcuts.enabled";
    static constexpr const char* kShortcutExpKey = "report.expId.shortcutAutoOpen";
    static constexpr const char* kRelaunchPendingKey = "vitraneUpgradeRelaunchPending";
    static constexpr const char* kRelaunchNotification = "VitraneRequestsRelaunchNotification";
    static constexpr const char* kSkipSilentOnSwitch = "status_bar_skip_silent_on";
    static constexpr const char* kSuspendSwitch = "status_bar_suspend_on_background_migrate_v2";
    static constexpr const char* kAutoOpenModeKey = "shortcut_auto_open_mode";
    static constexpr const char* kDefaultOnSwitch = "shortcut_default_on";
    static constexpr std::chrono::milliseconds kConfigWait{5000};

    // Every empty member takes the running program's.
    struct Environment {
        QANMacTessel* publicStore = nullptr;
        std::function<std::optional<nlohmann::json>(const std::string& key)> globalSetting;
        std::function<void(const nlohmann::json& value, const std::string& key)> setGlobalSetting;
        std::function<bool(const std::string& key, bool defaultValue)> remoteSwitch;
        std::function<int64_t(const std::string& key, int64_t defaultValue)> remoteInt;
        // The settings' set-up of the health agent's status item.
        std::function<void(bool backgroundMode, bool userVisibleInstall)> setupSettingsStatusBar;
        // The store's own tray item.
        std::function<void()> setupStatusItem;
        std::function<bool()> shortcutToolSupported;
        // Switches the shortcut tools on without starting the screenshot program.
        std::function<void()> enableShortcutsWithoutStart;
        std::function<void(bool on, const std::string& toggle, const std::string& scene)>
            reportToggle;
        std::chrono::milliseconds configWait = kConfigWait;
    };

    static void setEnvironment(Environment environment);
    // Not settled, no observer, pending delays dropped (fixtures reset what they change).
    static void resetProcessValues();

    static void alignOnLaunch();
    static void watchHealthUpgradeRelaunch();
    static void noteHealthUpgradeRelaunch();

    static void finishAlignmentSkippingForceOn(bool skip);
    static bool backgroundModeForStatusBarSetupSkippingForceOn(bool skip);
    static bool defaultOnAlreadyMigrated();
    static bool shouldSkipSilentOn();
    static bool shouldSuspendBackgroundMigrate();
    static bool suspendSwitchExplicitlyOff();
    static void openShortcutIfAutoGrayHit();
    static void openShortcutIfDefaultOnSwitchOn();

    static bool isSettled();
};
