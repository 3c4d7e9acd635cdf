#pragma once
// What the store does before its application object runs: keep one running copy of the store
// per user, and install a copy that was started from outside the applications folder (an
// extracted disk image, a build folder) into it, then relaunch the installed copy.
//
//   if (std::optional<int> status = QANInstallationChecker::performInstallationIfNeeded())
//       return *status;            // an install ran, or the user cancelled: the process ends
//   ...                            // normal start-up
//
// The install copies the bundle beside its final place, checks the copy, and only then swaps
// it in by renaming, removing the replaced copy last: a failed copy never leaves the user
// without a store. The installed copy is registered with the desktop and started once this
// process has gone. Everything is written to the install log. Main thread, before the
// application object; modal questions go through StoreAlerts.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "KestromBase/QANRunningApplications.h"
#include "qan/error/qan_error.h"

class QANInstallationChecker {
  public:
    // Failure types of one install attempt.
    enum FailureType : int64_t {
        kNoFailure = 0,
        kSourceUnreadable = 1,  // the running bundle is not an existing folder
        kRemoveFailed = 2,      // the existing copy could not be moved out of the way
        kCopyFailed = 3,
        kIncomplete = 4,  // the copy lacks its Info.plist or executable
    };

    static constexpr const char* kErrorDomain = "QANInstallError";
    static constexpr const char* kLegacyBundleName = "VelmoraQandor.app";
    static constexpr const char* kLegacyServiceLabel = "com.velmora.qanmac.servalo";

    // What the check stands on; every empty member takes the running program's.
    struct Environment {
        std::optional<std::filesystem::path> bundlePath;
        std::optional<std::string> bundleIdentifier;
        pid_t selfPid = 0;
        std::function<std::vector<QANRunningApplication>()> runningApplications;
        // Whether a process runs in this user's session: with the same home folder, so the same
        // data, socket and service. Stores of other sessions are never ended.
        std::function<bool(pid_t pid)> isSameSession;
        // Ends another store: politely, then forcibly; true when it is gone.
        std::function<bool(pid_t pid)> terminateProcess;
        // Starts the installed bundle once this process has gone.
        std::function<void(const std::filesystem::path& installedBundle)> relaunch;
        std::function<void(const std::filesystem::path& bundle)> registerWithDesktop;
        std::function<void()> stopLegacyService;
        // The Dock maintenance of the window side.
        std::function<void(const std::filesystem::path& installedBundle)> prepareDockForRelaunch;
        std::function<void(const std::vector<std::string>& appPaths)> removeDockItems;
        // Parses the installer image's file name (none when there is no image) and keeps the
        // promotion source for the installed copy.
        std::function<void(const std::optional<std::string>& dmgPath)> savePromotionSource;
        std::function<void(double seconds)> sleep;
        std::function<bool()> isDebug;
    };
    static void setEnvironment(Environment environment);
    static void resetEnvironment();

    // None: the normal start-up follows. A value: the process ends with that status (0 after a
    // successful install whose relaunch is scheduled, or when the user cancelled; 1 after a
    // failed install).
    static std::optional<int> performInstallationIfNeeded();
    // The bundle lies in the applications folder (always true in a debug build). Otherwise the
    // user is told to move it there and `terminate` runs; false.
    static bool checkApplicationLocation(const std::function<void()>& terminate);

    static std::filesystem::path bundlePath();
    static std::string bundleIdentifier();
    static std::filesystem::path targetInstallationPath();
    static std::filesystem::path legacyBundlePath();
    static bool isInstallScenario();

    // Single instance: the other stores of this bundle identifier in this session.
    static std::vector<QANRunningApplication> findOtherInstances();
    // The home folder a process was started with (from its environment); none when unreadable.
    static std::optional<std::string> homeOfProcess(pid_t pid);
    // None to go on; a value when the process must end (the user cancelled).
    static std::optional<int> handleOtherInstancesWithInstallationContext(bool isInstallScenario);
    static bool areAllOtherInstancesPromotionPackages(
        const std::vector<QANRunningApplication>& instances);
    static bool isPromotionPackageAtBundlePath(const std::filesystem::path& bundle);
    static void terminateOtherInstances(const std::vector<QANRunningApplication>& instances);

    // Legacy edition.
    static void removeLegacyAppIfNeeded();

    // Promotion source: the "volumes" branch is a bundle whose folder is an extracted image
    // named "*.dmg".
    static void collectPromotionSourceInfoBeforeInstall();
    static std::optional<std::string> dmgFilePathForBundle(const std::filesystem::path& bundle);

    // Install.
    static int performInstallation();
    static bool performInstallationOnce(FailureType& type, std::optional<QANError>& error,
                                        std::string& reason, std::filesystem::path& installedPath);
    static bool shouldRetryForFailureType(FailureType type);
    static void handleInstallationFailure(FailureType type, const std::optional<QANError>& error,
                                          const std::string& reason);
    static void saveOldVersionInfoFromPath(const std::filesystem::path& bundle);
    static bool validateAppBundleAtPath(const std::filesystem::path& bundle, std::string& reason);

    static void showManualInstallAlert(const std::string& reason);
    static void showInstallFailedAlert(const std::optional<QANError>& error);
};
