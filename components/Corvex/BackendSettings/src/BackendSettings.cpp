#include "BackendSettings/BackendSettings.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>
#include <vector>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "BackendSettings/BackendSettingsFormat.h"

namespace corvex::backend {

namespace {

namespace key = format;
using Json = nlohmann::json;

struct HostPort {
    std::string host;  // without brackets
    bool bracketed = false;
};

bool isPort(std::string_view text) {
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return false;
    }
    const int port = std::stoi(std::string(text));
    return port > 0 && port <= 65535;
}

bool isHostName(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.front() == '-') return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; });
}

// "name", "name:port", "[v6]" or "[v6]:port"; none for anything else (paths, user names,
// schemes, spaces).
std::optional<HostPort> splitHost(std::string_view text) {
    HostPort parsed;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        parsed.host = std::string(text.substr(1, close - 1));
        parsed.bracketed = true;
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
            if (!isPort(port)) return std::nullopt;
        }
        in6_addr address{};
        if (inet_pton(AF_INET6, parsed.host.c_str(), &address) != 1) return std::nullopt;
        return parsed;
    }
    const auto colon = text.find(':');
    parsed.host = std::string(text.substr(0, colon));
    if (colon != std::string_view::npos && !isPort(text.substr(colon + 1))) return std::nullopt;
    if (!isHostName(parsed.host)) return std::nullopt;
    return parsed;
}

bool isBase64Ed25519Key(const std::string& text) {
    unsigned char key[32];
    size_t length = 0;
    return sodium_base642bin(key, sizeof key, text.data(), text.size(), nullptr, &length, nullptr,
                             sodium_base64_VARIANT_ORIGINAL) == 0 &&
           length == sizeof key;
}

// Reads the optional string `name` of `object` into `out`; false (with `problem` set) when it
// is there but not a string.
bool readString(const Json& object, const char* name, const std::string& where, std::string& out,
                std::string& problem) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) return true;
    if (!found->is_string()) {
        problem = where + name + " must be a string";
        return false;
    }
    out = found->get<std::string>();
    return true;
}

bool readApps(const Json& root, BackendSettings& settings, std::string& problem) {
    const auto apps = root.find(key::kApps);
    if (apps == root.end() || apps->is_null()) return true;
    if (!apps->is_object()) {
        problem = std::string(key::kApps) + " must be an object";
        return false;
    }
    for (const auto& [program, fields] : apps->items()) {
        const std::string where = std::string(key::kApps) + "." + program + ".";
        if (!fields.is_object()) {
            problem = std::string(key::kApps) + "." + program + " must be an object";
            return false;
        }
        BackendAppKeys keys;
        if (!readString(fields, key::kCrellAppId, where, keys.crellAppId, problem) ||
            !readString(fields, key::kCrellAppKey, where, keys.crellAppKey, problem) ||
            !readString(fields, key::kDataReportAppKey, where, keys.dataReportAppKey, problem) ||
            !readString(fields, key::kLoderoAppId, where, keys.loderoAppId, problem) ||
            !readString(fields, key::kLoderoAppKey, where, keys.loderoAppKey, problem)) {
            return false;
        }
        settings.apps.emplace(program, std::move(keys));
    }
    return true;
}

// The checks that need every key: host forms, and plain http only towards this machine (the
// token signs every command and would otherwise cross the network in the clear).
bool checkHosts(const BackendSettings& settings, std::string& problem) {
    if (settings.scheme != "https" && settings.scheme != "http") {
        problem = std::string(key::kScheme) + " must be \"https\" or \"http\"";
        return false;
    }
    const std::vector<std::pair<const char*, const std::string*>> hosts = {
        {key::kHost, &settings.host},
        {key::kLongLinkHost, &settings.longLinkHost},
        {key::kConfigHost, &settings.configHost}};
    for (const auto& [name, value] : hosts) {
        if (value->empty()) continue;
        if (!splitHost(*value)) {
            problem = std::string(name) + " must be \"host\" or \"host:port\": " + *value;
            return false;
        }
        if (!settings.secure() && !isLoopbackHost(*value)) {
            problem =
                std::string("http is allowed only for loopback hosts, ") + name + " is " + *value;
            return false;
        }
    }
    return true;
}

}  // namespace

ReadResult ReadResult::refused(std::string problem) {
    ReadResult result;
    result.status = ReadStatus::Refused;
    result.problem = std::move(problem);
    return result;
}

const BackendAppKeys* BackendSettings::appKeys(std::string_view program) const {
    const auto found = apps.find(program);
    return found == apps.end() ? nullptr : &found->second;
}

bool isLoopbackHost(std::string_view hostAndPort) {
    const auto parsed = splitHost(hostAndPort);
    if (!parsed) return false;
    if (parsed->bracketed) {
        in6_addr address{};
        return inet_pton(AF_INET6, parsed->host.c_str(), &address) == 1 &&
               IN6_IS_ADDR_LOOPBACK(&address);
    }
    std::string lower = parsed->host;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "localhost") return true;
    in_addr address{};
    return inet_pton(AF_INET, lower.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

ReadResult parseBackendSettings(std::string_view text) {
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& e) {
        // The parser's own message quotes the text it read, which may be the token.
        return ReadResult::refused("not valid JSON (at byte " + std::to_string(e.byte) + ")");
    }
    if (!root.is_object()) return ReadResult::refused("not a JSON object");

    ReadResult result;
    BackendSettings& settings = result.settings;
    std::string problem;
    if (!readString(root, key::kScheme, "", settings.scheme, problem) ||
        !readString(root, key::kHost, "", settings.host, problem) ||
        !readString(root, key::kLongLinkHost, "", settings.longLinkHost, problem) ||
        !readString(root, key::kConfigHost, "", settings.configHost, problem) ||
        !readString(root, key::kAuthToken, "", settings.authToken, problem) ||
        !readString(root, key::kUpdatePublicKey, "", settings.updatePublicKey, problem) ||
        !readString(root, key::kWebDefaultDomain, "", settings.webDefaultDomain, problem) ||
        !readString(root, key::kWebStoreHosts, "", settings.webStoreHosts, problem) ||
        !readString(root, key::kWebPackagePublicKey, "", settings.webPackagePublicKey, problem) ||
        !readApps(root, settings, problem) || !checkHosts(settings, problem)) {
        return ReadResult::refused(std::move(problem));
    }
    for (const auto& [name, value] :
         {std::pair{key::kUpdatePublicKey, &settings.updatePublicKey},
          std::pair{key::kWebPackagePublicKey, &settings.webPackagePublicKey}}) {
        if (!value->empty() && !isBase64Ed25519Key(*value)) {
            return ReadResult::refused(std::string(name) +
                                       " must be the base64 text of a 32-byte Ed25519 public key");
        }
    }
    result.status = ReadStatus::Loaded;
    return result;
}

}  // namespace corvex::backend
