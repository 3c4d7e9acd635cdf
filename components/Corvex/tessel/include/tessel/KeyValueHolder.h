#pragma once
// Where one value of a plain store lies in the encoded dictionary: four numbers, no copy.
//
//   tessel::TesselBuffer value = holder.toTesselBuffer(regionStart);  // a view

#include <cstdint>

#include "tessel/TesselBuffer.h"

namespace tessel {

class KeyValueHolder {
  public:
    KeyValueHolder() = default;
    KeyValueHolder(uint32_t keyLength, uint32_t valueLength, uint32_t offset);

    // Offset of the value bytes: past the key's length varint, the key and the value's varint.
    uint32_t valueOffset() const { return offset + computedKVSize; }
    // A no-copy view of the value; `basePtr` is the start of the encoded dictionary.
    TesselBuffer toTesselBuffer(const void* basePtr) const;

    // Invariant: computedKVSize == keySize + varint size of keySize + varint size of valueSize.
    uint16_t computedKVSize = 0;
    uint16_t keySize = 0;
    uint32_t valueSize = 0;
    uint32_t offset = 0;
};

}  // namespace tessel
