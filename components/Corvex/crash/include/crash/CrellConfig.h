#pragma once
// What the crash reporter starts with.
//
//   CrellConfig config("app-id", "app-key");
//   config.buildConfig = isRelease ? 3 : 1;
//   config.delegate = &myDelegate;
//   config.clientTag = deviceId;
//   Crell::sharedInstance().startWithConfig(config);

#include <cstdint>
#include <string>

class CrellDelegate;

class CrellConfig {
  public:
    CrellConfig(std::string appId, std::string appKey)
        : appId(std::move(appId)), appKey(std::move(appKey)) {}

    std::string appId;
    std::string appKey;
    int64_t buildConfig = 0;
    // Not owned; must outlive the crash reporter (a facade with process lifetime).
    CrellDelegate* delegate = nullptr;
    std::string clientTag;
    std::string channel;
    std::string userIdentifier;
    // Names the folder the crash reports are kept in.
    std::string customizedBundleIdentifier;
};
