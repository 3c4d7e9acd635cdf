#pragma once
// The per-user identity file of the local device-identifier service.
//
// Format: a JSON object {"q16": 16 hex digits, "q36": lower-case UUID, "token": 64 hex
// digits}, at most kMaxIdentityFileBytes, mode 0600, in a 0700 folder. It is replaced only
// whole (a temporary file renamed over it) and read and made under an exclusive lock on
// kIdentityLockName, so concurrent processes settle on one identity.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace qan::sentu {

inline constexpr const char* kIdentityFileName = "identity.json";
inline constexpr const char* kIdentityLockName = "identity.lock";
inline constexpr std::size_t kMaxIdentityFileBytes = 4096;

struct SentuIdentity {
    std::string q16;
    std::string q36;
    std::string token;
};

struct SentuIdentityLoad {
    std::optional<SentuIdentity> identity;
    bool created = false;
    std::string problem;  // why the stored identity was not used, or empty
};

// The stored identity; when there is none or it is invalid and `mayCreate` is set, a new
// random one is written and answered. A file that cannot be read is never replaced.
SentuIdentityLoad loadOrCreateIdentity(const std::filesystem::path& folder, bool mayCreate);

}  // namespace qan::sentu
