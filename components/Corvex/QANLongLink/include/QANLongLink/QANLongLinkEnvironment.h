#pragma once
// What the long link stands on, and its settings.
//
//   QANLongLinkSettings settings;
//   settings.releaseHost = "push.example.invalid";   // "host" or "host:port"
//   settings.testHost = "push-test.example.invalid";
//   settings.releaseOrigin = "https://feedback.example.invalid";
//   settings.devOrigin = "https://feedback-dev.example.invalid";
//   QANLongLink::sharedInstance().setSettings(settings);
//
// The shared link uses QANLongLinkEnvironment::system(): the device identifier, the login
// state and the JSON-command client of the bundle. No host is built in: without one the link
// does not connect (it says so once in its log and connects once a host is set) and
// server-sent-events requests fail at once.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "QANMacHttp/QANMacHttpHeaders.h"

namespace qan::dispatch {
class Queue;
}

struct QANLongLinkSettings {
    // wss:// and https:// when set; ws:// and http:// only for loopback tests.
    bool secure = true;
    // Long-link hosts: release for JSON-command environment 0, test for any other.
    std::string releaseHost;
    std::string testHost;
    // "Origin" of the server-sent-events requests, chosen the same way.
    std::string releaseOrigin;
    std::string devOrigin;
};

struct QANLongLinkEnvironment {
    // The 36-character device identifier; empty while unknown.
    std::function<std::string()> sentu36;
    // The current login's open identifier; empty without a login.
    std::function<std::string()> openId;
    std::function<uint64_t()> jsonCmdEnvType;
    // The headers of a version-3 JSON command with an empty API name and `body` as its body.
    std::function<QANMacHttpHeaders(const nlohmann::json& body)> jsonCmdHeaders;

    // How long after a close the socket is rebuilt.
    std::chrono::milliseconds closeRebuildDelay{std::chrono::seconds(30)};
    // A socket that has received nothing for this long is found dead (keep-alive pings go out
    // at half of it); zero means twice the heartbeat period at the time the socket is built.
    std::chrono::milliseconds idleTimeout{0};
    // Where socket events, timers and the delayed start run; null means the main queue.
    qan::dispatch::Queue* queue = nullptr;

    static QANLongLinkEnvironment system();
};
