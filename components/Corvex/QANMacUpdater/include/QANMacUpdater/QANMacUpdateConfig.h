#pragma once
// The caller's description of the three updated targets: the store ("market"), the Android
// engine and the Windows engine ("exe engine").

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QANMacUpdater/QANExternalUpgradeDelegate.h"

struct QANMacUpdateConfig {
    std::optional<std::string> marketAppId, marketAppKey, marketBundleId, marketAppVersion;
    std::shared_ptr<QANExternalUpgradeDelegate> marketDelegate;

    std::optional<std::string> engineAppId, engineAppKey, engineBundleId, engineBundlePath,
        engineAppVersion;
    std::shared_ptr<QANExternalUpgradeDelegate> engineDelegate;

    std::optional<std::string> exeEngineAppId, exeEngineAppKey, exeEngineBundleId,
        exeEngineBundlePath, exeEngineAppVersion;
    std::shared_ptr<QANExternalUpgradeDelegate> exeEngineDelegate;

    std::optional<std::string> sentu36;
    double configUpdateInterval = 14400.0;
    int64_t configUpdateMode = 0;
    std::optional<std::map<std::string, std::string>> profiles;
    uint64_t updateCheckInterval = 0;
    bool automaticallyDownloadsUpdates = false;
    // Ed25519 public key (base64) the updates of every target must be signed with.
    std::optional<std::string> updatePublicKey;
    // The store program's own bundle, which its updates replace (its target has no bundle path).
    std::optional<std::string> marketRunningBundlePath;
    // Program and arguments started after an update of each target; empty: no relaunch.
    std::vector<std::string> marketRelaunchArgv, engineRelaunchArgv, exeEngineRelaunchArgv;
};
