#pragma once
// TEA with 16 cycles over independent 8-byte units; the two halves of a unit and the four key
// words are little-endian.
//
//   uint32_t key[4] = {...};
//   tarn::log::TeaEncryptUnit(unit, key);   // unit: 8 bytes, enciphered in place

#include <cstdint>

namespace tarn::log {

void TeaEncryptUnit(uint8_t* unit, const uint32_t key[4]);
void TeaDecryptUnit(uint8_t* unit, const uint32_t key[4]);

// The four little-endian key words of the first 16 bytes of `bytes`.
void TeaKeyFromBytes(const uint8_t* bytes, uint32_t key[4]);

}  // namespace tarn::log
