#pragma once
// The parts of a ws:// or wss:// URL that a connection needs.

#include <optional>
#include <string>

struct WebSocketURL {
    bool secure = false;
    std::string host;  // without brackets for an IPv6 literal
    std::string port;
    std::string target;  // path and query, at least "/"
    std::string hostHeader;

    // std::nullopt for another scheme, a missing host or a port that is not a number.
    static std::optional<WebSocketURL> parse(const std::string& url);
};
