#include "WebSocketURL.h"

#include <algorithm>
#include <cctype>

std::optional<WebSocketURL> WebSocketURL::parse(const std::string& url) {
    WebSocketURL parsed;
    std::string rest;
    if (url.rfind("ws://", 0) == 0) {
        rest = url.substr(5);
    } else if (url.rfind("wss://", 0) == 0) {
        parsed.secure = true;
        rest = url.substr(6);
    } else {
        return std::nullopt;
    }
    const size_t pathStart = rest.find_first_of("/?");
    std::string authority = rest.substr(0, pathStart);
    parsed.target = pathStart == std::string::npos ? "/" : rest.substr(pathStart);
    if (parsed.target.front() == '?') parsed.target = "/" + parsed.target;
    if (authority.find('@') != std::string::npos) return std::nullopt;

    std::string port;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        parsed.host = authority.substr(1, close - 1);
        std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
        }
    } else {
        const size_t colon = authority.rfind(':');
        parsed.host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (parsed.host.empty()) return std::nullopt;
    const std::string defaultPort = parsed.secure ? "443" : "80";
    if (port.empty()) port = defaultPort;
    if (port.size() > 5 ||
        !std::all_of(port.begin(), port.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; }) ||
        std::stoi(port) == 0 || std::stoi(port) > 65535)
        return std::nullopt;
    parsed.port = port;
    parsed.hostHeader = authority;
    return parsed;
}
