#pragma once
// What one upgrade-SDK instance starts with.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "upgrade/SUUserDriver.h"

struct LoderoUpgradeConfiguration {
    // Bits of configUpdateMode.
    static constexpr uint64_t kPullAtStart = 1;
    static constexpr uint64_t kPullPeriodically = 2;
    static constexpr uint64_t kPullOnAppStateChange = 4;
    static constexpr uint64_t kPullWhenNetworkReturns = 8;

    std::string appId;
    std::string appKey;
    std::string guid;
    std::string sentu;
    std::string deviceType;
    std::optional<std::string> bundlePath;  // none: the running program's bundle
    double configUpdateInterval = 14400.0;
    uint64_t configUpdateMode = 0;
    std::string bundleId;
    std::string systemVersion;
    std::map<std::string, std::string> profiles;
    uint64_t updateCheckInterval = 86400;  // 0 leaves the framework's own value
    bool automaticallyDownloadsUpdates = false;
    bool automaticallyChecksForUpdates = true;
    std::shared_ptr<SUUserDriver> userDriver;  // none: the framework's standard driver
    std::string appVersion;
    // Ed25519 public key (base64) that every update archive must be signed with; without it
    // no update is installed.
    std::string edPublicKey;
    std::string environment = "release";
    bool isDebugPackage = false;
};
