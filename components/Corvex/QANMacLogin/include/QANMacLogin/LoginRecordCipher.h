#pragma once
// The stored form of the login record: AES-256-GCM under the user's key, as text.
//
//   "qlr1:" base64( nonce[12] | ciphertext | tag[16] ), with "qlr1" as associated data.
//
// Text that starts with '{' is a record written in readable form before encryption came; it
// is still read. Anything else is unreadable (another version, damage or another key).

#include <optional>
#include <string>

#include "QANMacLogin/LoginKeyStore.h"

namespace login_record {

inline constexpr const char* kPrefix = "qlr1:";
inline constexpr size_t kNonceBytes = 12;
inline constexpr size_t kTagBytes = 16;

bool isEncrypted(const std::string& stored);
bool isLegacyPlain(const std::string& stored);

// std::nullopt when the key has the wrong size or the cipher fails.
std::optional<std::string> encrypt(const std::string& plain, const LoginKey& key);
// std::nullopt for anything that is not an intact record under this key.
std::optional<std::string> decrypt(const std::string& stored, const LoginKey& key);

}  // namespace login_record
