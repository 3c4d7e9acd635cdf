#pragma once
// What the HTTP client stands on, and its settings.
//
//   QANMacHttpSettings settings;
//   settings.scheme = "http";                       // loopback tests; "https" by default
//   settings.releaseHost = "127.0.0.1:8080";
//   settings.networkAuthToken = config.token;       // never logged
//   QANMacHttp::sharedInstance().setSettings(settings);
//
// The shared client uses QANMacHttpEnvironment::system(): the remote configuration, the public
// key-value store, the device identifier, the login state and event reporting of the bundle.

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "QANMacLogin/QANLoginInfo.h"

namespace qan::dispatch {
class Queue;
}

struct QANMacHttpSettings {
    std::string scheme = "https";
    // The backend's access hosts ("host" or "host:port") for environments 0, 1 and 2.
    std::string releaseHost;
    std::string testHost;
    std::string previewHost;
    // Shared with the backend; enters every signature and is never sent or logged.
    std::string networkAuthToken;
};

struct QANMacHttpEnvironment {
    // A remote-configuration integer with the caller's default.
    std::function<int64_t(const std::string& key, int64_t defaultValue)> intConfig;
    // The JSON-command environment shared by every program (0 when absent).
    std::function<int64_t()> readEnvType;
    std::function<void(int64_t)> writeEnvType;
    // The 36-character device identifier; empty while unknown.
    std::function<std::string()> sentu36;
    std::function<QANLoginInfo()> currentLogin;
    std::function<void(const std::string& eventCode, const nlohmann::json& data)> reportEvent;
    // Uniform in [0, bound); bound > 0.
    std::function<uint64_t(uint64_t bound)> randomBelow;
    // Where listeners and statistics run; null means the main queue.
    qan::dispatch::Queue* completionQueue = nullptr;

    static QANMacHttpEnvironment system();
    // For a client that stands on nothing else of the bundle (tests, tools): every remote
    // configuration value at its default, environment 0, no device identifier, no login, no
    // events.
    static QANMacHttpEnvironment standalone();
};
