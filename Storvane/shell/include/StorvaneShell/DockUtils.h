#pragma once
// Keeps the dock's tile of the store right when one edition or version of the store replaces
// another in place, and removes the dock items of app bundles the product deletes.
//
//   DockUtils::refreshDockIconIfVersionSwitched();                   // once at launch
//   DockUtils::prepareForRelaunchSyncWithTargetPath(installedBundle); // before the relaunch
//   DockUtils::removeDockItemsForAppPathsAsync({legacyBundle});
//
// The dock's list is the defaults domain "com.apple.dock" ("persistent-apps",
// "persistent-others", "recent-apps"), the one QANLaunchPadHelper keeps. Re-registering a
// bundle with the desktop rewrites the store's desktop entry (name, icon, command); the dock
// is restarted by QANLaunchPadHelper's configurable command (none by default); the running
// store's own tile is its window icon, which is set again. Every child process runs with a
// time-out. An edition is told by its promotion id (Info.plist "QANPromotionBundleId") and
// product name ("CFBundleDisplayName", else "CFBundleName"); the shared bundle name
// "Storvane" names no edition. Lines go to the install log under the tag "DockUtils".
// Class-level operations only; the launch check and the pre-relaunch refresh block the
// calling thread, removals run one at a time on the queue "com.qan.dock.operation".

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "qan/defaults/value.h"

class QANMainBundle;

class DockUtils {
  public:
    static constexpr const char* kTag = "DockUtils";
    static constexpr const char* kPersistentApps = "persistent-apps";
    static constexpr const char* kPersistentOthers = "persistent-others";
    static constexpr const char* kRecentApps = "recent-apps";
    static constexpr const char* kSharedBundleName = "Storvane";
    static constexpr const char* kOldVersionHasInfoKey = "QANOldVersionHasInfo";
    static constexpr const char* kOldVersionPromotionKey = "QANOldVersionPromotionBundleId";
    static constexpr const char* kOldVersionProductKey = "QANOldVersionProductName";
    static constexpr const char* kLastSyncedNameKey = "QANDockLastSyncedDisplayName";
    static constexpr const char* kLastSyncedPromotionKey = "QANDockLastSyncedPromotionId";

    struct RefreshCheck {
        bool hasOverwriteRecord = false;
        bool promotionChanged = false;
        bool productNameChanged = false;
        bool isOverwriteSwitch() const {
            return hasOverwriteRecord && (promotionChanged || productNameChanged);
        }
    };

    // The launch check of the running bundle.
    static void refreshDockIconIfVersionSwitched();
    static void refreshDockIconIfVersionSwitched(const QANMainBundle& bundle);
    static void prepareForRelaunchSyncWithTargetPath(const std::string& targetPath);
    static void removeDockItemsForAppPathsAsync(const std::vector<std::string>& paths);
    // Waits until the removals queued so far have run (tests, and the end of an uninstall).
    static void waitForQueuedRemovals();
    static bool doRemoveDockItemsForAppPaths(const std::vector<std::string>& paths);

    static RefreshCheck checkDockRefreshNeededWithNewPromotionBundleId(
        const std::optional<std::string>& newPromotionBundleId,
        const std::optional<std::string>& newProductName, const std::string& logTag);
    static void refreshLaunchServicesForPath(const std::string& path);
    static bool refreshDockPlistForPath(const std::string& path);
    static void refreshDockIconFromBundleOnMainThread();
    static void reloadDock();
    static void reloadDockAfterRemovingItems();

    static std::optional<std::size_t> indexOfAppInDockArray(const qan::defaults::Value& array,
                                                            const std::string& bundleId,
                                                            const std::string& path);
    static std::optional<std::string> extractPathFromDockItem(const qan::defaults::Value& item);
    static std::optional<std::string> bundleIdFromDockItem(const qan::defaults::Value& item);
    static qan::defaults::Value buildDockItemForPath(const std::string& path);
    // Drops the items under any of `roots` from `config[key]`; true when one went.
    static bool filterDockConfig(qan::defaults::Dictionary& config, const std::string& key,
                                 const std::vector<std::string>& roots);
    static qan::defaults::Array dockArrayForKey(const std::string& key);
    static bool writeDockArray(const qan::defaults::Array& array, const std::string& key);
    static bool isPathInApplications(const std::string& path);
    static std::string localizedDisplayNameForAppPath(const std::string& path);
    static std::string bundleIdFromAppPath(const std::string& path);
    static bool isDockTileStaleForPath(const std::string& path, const std::string& bundleId,
                                       const std::string& expectedLabel);
    static bool isSharedBundleFileLabel(const std::optional<std::string>& label);
    static bool hasLastSyncedIdentityChangedWithPromotionId(
        const std::optional<std::string>& promotionId, const std::optional<std::string>& name);
    static void saveLastSyncedIdentityWithPromotionId(const std::optional<std::string>& promotionId,
                                                      const std::optional<std::string>& name);

    // Tilde, "." and ".." resolved, links followed, trailing "/" dropped; empty stays empty.
    static std::string normalizePath(const std::string& path);
    // A missing and an empty string are equal.
    static bool isEqualString(const std::optional<std::string>& a,
                              const std::optional<std::string>& b);
};
