#pragma once
// The product's backend settings file, backend.json (qan::paths::backendSettings()), and the
// names of its keys. docs/formats/backend-json.md describes the file.
//
// One JSON object, at most kMaxBytes, owned by the user and readable by nobody else (it holds
// the backend's auth token). Every key may be left out; keys not named here are ignored.

#include <cstddef>

namespace corvex::backend::format {

inline constexpr std::size_t kMaxBytes = 64 * 1024;

inline constexpr const char* kScheme = "scheme";  // "https" (default) or "http" (loopback only)
inline constexpr const char* kHost = "host";      // JSON commands, "host[:port]"
inline constexpr const char* kLongLinkHost = "longLinkHost";  // WebSocket /qanmac/subscribe
inline constexpr const char* kConfigHost = "configHost";      // /ferrant/v1/config/pull
inline constexpr const char* kAuthToken = "authToken";
inline constexpr const char* kUpdatePublicKey = "updatePublicKey";  // base64 Ed25519 key
inline constexpr const char* kWebDefaultDomain = "webDefaultDomain";
inline constexpr const char* kWebStoreHosts = "webStoreHosts";  // comma-separated scheme://host
inline constexpr const char* kWebPackagePublicKey = "webPackagePublicKey";  // base64 Ed25519 key
inline constexpr const char* kApps = "apps";  // program identifier -> the keys below

inline constexpr const char* kCrellAppId = "crellAppId";
inline constexpr const char* kCrellAppKey = "crellAppKey";
inline constexpr const char* kDataReportAppKey = "dataReportAppKey";
inline constexpr const char* kLoderoAppId = "loderoAppId";
inline constexpr const char* kLoderoAppKey = "loderoAppKey";

}  // namespace corvex::backend::format
