#pragma once
// Sizes of the store's primitive encodings: varints (7 bits a byte, least significant group
// first, no zig-zag) and little-endian fixed-width numbers.
//
//   size_t n = tessel::pbRawVarint32Size(300);  // 2

#include <cstddef>
#include <cstdint>

namespace tessel {

constexpr size_t Fixed32Size = 4;
constexpr size_t Fixed64Size = 8;
constexpr size_t BoolSize = 1;
constexpr size_t FloatSize = 4;
constexpr size_t DoubleSize = 8;
// The longest varint32 that a reader accepts: five value bytes and five discarded ones.
constexpr size_t MaxVarintSize = 10;

constexpr size_t pbRawVarint32Size(uint32_t value) {
    if (value < (1u << 7)) return 1;
    if (value < (1u << 14)) return 2;
    if (value < (1u << 21)) return 3;
    if (value < (1u << 28)) return 4;
    return 5;
}

constexpr size_t pbUInt64Size(uint64_t value) {
    size_t size = 1;
    while (size < 9 && value >= (uint64_t{1} << (7 * size))) {
        ++size;
    }
    if (size == 9 && (value >> 63) != 0) {
        return 10;
    }
    return size;
}

// A negative int32 is written as the varint64 of its sign extension: always ten bytes.
constexpr size_t pbInt32Size(int32_t value) {
    return value < 0 ? 10 : pbRawVarint32Size(static_cast<uint32_t>(value));
}
constexpr size_t pbUInt32Size(uint32_t value) { return pbRawVarint32Size(value); }
constexpr size_t pbInt64Size(int64_t value) { return pbUInt64Size(static_cast<uint64_t>(value)); }

}  // namespace tessel
