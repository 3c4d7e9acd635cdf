#pragma once
// On-disk layout of one relog block. A log file is a plain concatenation of blocks:
//
//   offset  width  field
//   0       1      magic start (kind of block, 0x06..0x0D)
//   1       2      sequence (little-endian; 0 in sync blocks, 1..65535 in async blocks)
//   3       1      begin hour (local, 0..23)
//   4       1      end hour (local, 0..23)
//   5       4      payload length (little-endian)
//   9       64     client public key (secp256k1 X||Y, big-endian; zero without a key)
//   73      n      payload
//   73+n    1      tailer, kMagicEnd
//
// All integers are little-endian. See docs/formats/relog-block.md.

#include <cstddef>
#include <cstdint>

namespace tarn::log {

inline constexpr size_t kHeaderLen = 73;
inline constexpr size_t kTailerLen = 1;

inline constexpr size_t kMagicOffset = 0;
inline constexpr size_t kSequenceOffset = 1;
inline constexpr size_t kBeginHourOffset = 3;
inline constexpr size_t kEndHourOffset = 4;
inline constexpr size_t kLengthOffset = 5;
inline constexpr size_t kClientKeyOffset = 9;
inline constexpr size_t kClientKeyLen = 64;
static_assert(kClientKeyOffset + kClientKeyLen == kHeaderLen);

inline constexpr uint8_t kMagicEnd = 0x00;

// Magic start values. Zlib and zstd pair sync/async and keyed/unkeyed differently.
inline constexpr uint8_t kMagicZlibSyncKeyed = 0x06;
inline constexpr uint8_t kMagicZlibAsyncKeyed = 0x07;
inline constexpr uint8_t kMagicZlibSyncPlain = 0x08;
inline constexpr uint8_t kMagicZlibAsyncPlain = 0x09;
inline constexpr uint8_t kMagicZstdSyncKeyed = 0x0A;
inline constexpr uint8_t kMagicZstdSyncPlain = 0x0B;
inline constexpr uint8_t kMagicZstdAsyncKeyed = 0x0C;
inline constexpr uint8_t kMagicZstdAsyncPlain = 0x0D;

inline constexpr uint8_t kMagicMin = 0x06;
inline constexpr uint8_t kMagicMax = 0x0D;

inline constexpr bool IsValidMagic(uint8_t magic) {
    return magic >= kMagicMin && magic <= kMagicMax;
}

// Async payload compression parameters.
inline constexpr int kDeflateLevel = 9;
inline constexpr int kDeflateWindowBits = -15;  // raw deflate, 32 KiB window
inline constexpr int kDeflateMemLevel = 9;
inline constexpr int kZstdWindowLog = 16;

// Payload cipher: TEA over independent 8-byte units, halves little-endian.
inline constexpr size_t kTeaUnitLen = 8;
inline constexpr int kTeaCycles = 16;
inline constexpr uint32_t kTeaDelta = 0x9E3779B9u;
inline constexpr size_t kTeaKeyLen = 16;  // first bytes of the ECDH secret

// Server public key text: 128 hexadecimal digits, X then Y.
inline constexpr size_t kServerKeyHexLen = 128;

}  // namespace tarn::log
