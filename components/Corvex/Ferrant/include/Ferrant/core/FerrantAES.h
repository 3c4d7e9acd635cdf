#pragma once
// AES in counter mode for request and answer bodies, and the random request keys.
//
// Counter mode with a big-endian 128-bit counter starting from the all-zero block, no padding:
// the output is as long as the input, and encrypting and decrypting are the same transform.
// The key is the UTF-8 bytes of the key text: 16, 24 or 32 bytes (AES-128/192/256).
//
//   std::string key = ferrant::FerrantAES::randomAES128EncryptKey();
//   QANError error;
//   auto sealed = ferrant::FerrantAES::directEncryptAESCTRData(body, key, &error);
//
// Failures answer none and, when a slot is given, an error whose domain names the step
// ("kCreateError", "kUpdateError", "kFinalError", "kArgumentError key length").

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qan/error/qan_error.h"

namespace ferrant::FerrantAES {

using Bytes = std::vector<uint8_t>;

enum Operation : uint32_t { kEncrypt = 0, kDecrypt = 1 };
inline constexpr size_t kSectionLength = 1024;

// One transform over the whole data.
std::optional<Bytes> directEncryptAESCTRData(const Bytes& data, const std::string& key,
                                             QANError* error = nullptr);
std::optional<Bytes> directDecryptAESCTRData(const Bytes& data, const std::string& key,
                                             QANError* error = nullptr);
// The sectioned transform: every 1024-byte section restarts from the zero counter block.
std::optional<Bytes> encryptAESCTRData(const Bytes& data, const std::string& key,
                                       QANError* error = nullptr);
std::optional<Bytes> decryptAESCTRData(const Bytes& data, const std::string& key,
                                       QANError* error = nullptr);

std::optional<Bytes> encrypt(Operation op, const Bytes& data, const std::string& key,
                             QANError* error = nullptr);
std::optional<Bytes> sectionEncrypt(Operation op, const Bytes& data, const std::string& key,
                                    QANError* error = nullptr);
std::optional<Bytes> encryptData(const Bytes& data, const Bytes& iv, const Bytes& key, Operation op,
                                 QANError* error = nullptr);
// The at most 1024 bytes starting at (data length - remainLength), with a cryptor of its own.
std::optional<Bytes> encryptData(const Bytes& data, const Bytes& iv, const Bytes& key, Operation op,
                                 size_t remainLength, QANError* error = nullptr);
// A section that fails is left out and its error is in the slot. Inputs must stay below
// 64 MiB (65536 sections); larger ones fail with "kArgumentError data length".
std::optional<Bytes> sectionEncryptData(const Bytes& data, Operation op, const Bytes& iv,
                                        const Bytes& key, QANError* error = nullptr);

// 16 letters and digits from the system's CSPRNG.
std::string randomAES128EncryptKey();
// Letters and digits drawn uniformly from the CSPRNG; empty for 0 or less, and empty when the
// CSPRNG fails (an empty key makes every transform fail rather than use a weak key).
std::string randomStringWithLength(int64_t length);

}  // namespace ferrant::FerrantAES
