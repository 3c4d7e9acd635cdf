#pragma once
// One target's parameters, built by the manager from the configuration.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QANMacUpdater/QANExternalUpgradeDelegate.h"

struct QANUpdaterParam {
    std::optional<std::string> sentu36;
    std::optional<std::string> appId;
    std::optional<std::string> appKey;
    std::optional<std::string> bundleId;
    std::optional<std::string> bundlePath;  // none: the running program's bundle
    std::optional<std::string> appVersion;
    std::shared_ptr<QANExternalUpgradeDelegate> externalDelegate;
    double configUpdateInterval = 14400.0;
    int64_t configUpdateMode = 0;
    std::optional<std::map<std::string, std::string>> profiles;
    uint64_t updateCheckInterval = 18000;
    bool automaticallyDownloadsUpdates = false;
    std::optional<std::string> updatePublicKey;    // Ed25519, base64
    std::optional<std::string> runningBundlePath;  // installed into when bundlePath is none
    std::vector<std::string> relaunchArgv;         // empty: no relaunch after an install

    // "QANUpdaterParam:{...}" with the device id and application id; never the key.
    std::string description() const;
};
