#pragma once
// Digests and random values as lower-case hexadecimal text, as the backend's signatures,
// identifiers and tokens are written.
//
//   qan_backend::hexDigest(EVP_md5(), bytes);    // 32 digits
//   qan_backend::randomHex(32);                  // 64 digits; empty when no randomness

#include <cstddef>
#include <string>
#include <string_view>

#include <openssl/evp.h>

namespace qan_backend {

std::string hexDigest(const EVP_MD* algorithm, std::string_view bytes);
std::string randomHex(std::size_t bytes);

}  // namespace qan_backend
