#pragma once
// Where a program finds the maker's backend: the settings file backend.json in the product's
// config folder. No host is built into the product; without the file every backend service
// stays unconfigured.
//
//   if (auto backend = corvex::backend::loadBackendSettings()) {
//       settings.releaseHost = backend->host;          // may be empty: that key is unset
//       settings.networkAuthToken = backend->authToken;
//   }
//
// loadBackendSettings() writes one log line per outcome and process ("no backend is set", the
// reason a file was refused, or the hosts in use); the token and the keys never appear in it.
// The key names and limits are in BackendSettingsFormat.h.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvex::backend {

// A program's SDK application ids and keys; an empty field is unset.
struct BackendAppKeys {
    std::string crellAppId;
    std::string crellAppKey;
    std::string dataReportAppKey;
    std::string loderoAppId;
    std::string loderoAppKey;
};

// An empty host, token or key is unset.
struct BackendSettings {
    std::string scheme = "https";  // "http" only when every host set is a loopback host
    std::string host;              // "host" or "host:port"
    std::string longLinkHost;
    std::string configHost;
    std::string authToken;
    std::string updatePublicKey;  // base64 of a 32-byte Ed25519 public key
    // The product web views: the store's web domain, its web sites (comma-separated
    // "https://host" texts) and the Ed25519 key that signs offline web packages.
    std::string webDefaultDomain;
    std::string webStoreHosts;
    std::string webPackagePublicKey;
    std::map<std::string, BackendAppKeys, std::less<>> apps;  // by program identifier

    bool secure() const { return scheme == "https"; }
    // None when the file names no keys for `program`.
    const BackendAppKeys* appKeys(std::string_view program) const;
};

enum class ReadStatus { Loaded, Missing, Refused };

struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    BackendSettings settings;  // meaningful when Loaded
    std::string problem;       // why the file was refused; never holds its content

    static ReadResult refused(std::string problem);
};

// The text of a settings file.
ReadResult parseBackendSettings(std::string_view text);
// A settings file: missing, refused (not a regular file, someone else's, readable by others,
// too large, not valid) or loaded.
ReadResult readBackendSettings(const std::filesystem::path& file);

// The settings of qan::paths::backendSettings(), or none when the file is missing or refused.
// Reads the file afresh on every call.
std::optional<BackendSettings> loadBackendSettings();

// True for "localhost", 127.0.0.0/8 and ::1 (written "[::1]"), with or without a port.
bool isLoopbackHost(std::string_view hostAndPort);

}  // namespace corvex::backend
