#pragma once
// secp256k1 key agreement in micro-ecc's raw forms: a public key is X||Y (64 bytes, big-endian),
// a private key 32 bytes big-endian, a shared secret the X coordinate (32 bytes, big-endian).
//
//   uint8_t pub[64], priv[32], secret[32];
//   if (tarn::log::Secp256k1MakeKey(pub, priv) &&
//       tarn::log::Secp256k1SharedSecret(server_pub, priv, secret)) { ... }

#include <cstddef>
#include <cstdint>

namespace tarn::log {

inline constexpr size_t kSecp256k1PublicKeyLen = 64;
inline constexpr size_t kSecp256k1PrivateKeyLen = 32;
inline constexpr size_t kSecp256k1SecretLen = 32;

// A fresh key pair from the system's random source; false on failure.
[[nodiscard]] bool Secp256k1MakeKey(uint8_t public_key[64], uint8_t private_key[32]);

// False when the public key is not a point of the curve or the agreement fails.
[[nodiscard]] bool Secp256k1SharedSecret(const uint8_t public_key[64],
                                         const uint8_t private_key[32], uint8_t secret[32]);

}  // namespace tarn::log
