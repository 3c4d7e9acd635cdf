#pragma once
// TEA over independent 8-byte units, 16 cycles in log files; the two halves of a unit and the
// four key words are little-endian.
//
//   uint32_t key[4] = {...};
//   tarn::log::TeaEncryptUnit(unit, key);   // unit: 8 bytes, enciphered in place

#include <cstdint>

#include "tarn/log/log_block_format.h"

namespace tarn::log {

// Other cycle counts serve to check the cipher against the published 32-cycle vectors.
void TeaEncryptUnit(uint8_t* unit, const uint32_t key[4], int cycles = kTeaCycles);
void TeaDecryptUnit(uint8_t* unit, const uint32_t key[4], int cycles = kTeaCycles);

// The four little-endian key words of the first 16 bytes of `bytes`.
void TeaKeyFromBytes(const uint8_t* bytes, uint32_t key[4]);

}  // namespace tarn::log
