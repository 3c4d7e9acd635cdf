#pragma once
// The CRC-32 of the store's files (zlib's: reflected polynomial 0xEDB88320, bits inverted before
// and after), the same value as zlib's crc32() gives. Internal to the store.
//
//   uint32_t crc = tessel::crc32Update(0, region, actualSize);
//   crc = tessel::crc32Update(crc, appended, appendedSize);  // continues the same CRC

#include <cstddef>
#include <cstdint>

namespace tessel {

uint32_t crc32Update(uint32_t crc, const void* data, size_t length);

}  // namespace tessel
