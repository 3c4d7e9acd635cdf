#pragma once
// A login page cache that asks the test, not the SDK, whether a user is logged in.

#include <cstdint>
#include <string>

#include "KestromWindows/LoginWebViewCache.h"

struct LoginState {
    bool loggedIn = false;
    uint64_t envType = 0;
    std::string bundle = "com.velmora.qanmac";
};

// `state` must outlive the cache made from the environment.
inline LoginWebViewCache::Environment testCacheEnvironment(const LoginState& state) {
    LoginWebViewCache::Environment environment;
    environment.isLogin = [&state] { return state.loggedIn; };
    environment.jsonCmdEnvType = [&state] { return state.envType; };
    environment.bundleIdentifier = [&state] { return state.bundle; };
    environment.settings = {"https://release.example", "https://test.example"};
    return environment;
}
