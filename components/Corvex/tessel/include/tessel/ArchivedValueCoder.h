#pragma once
// The tagged encoding of archived values: one tag byte, then the payload in the store's own
// primitive forms. Decoding rejects unknown tags and trailing bytes.
//
//   tessel::Bytes bytes = tessel::encodeArchivedValue(tessel::ArchivedValue{int64_t{7}});
//   std::string error;
//   auto value = tessel::decodeArchivedValue(bytes.data(), bytes.size(), &error);

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tessel/TesselObject.h"

namespace tessel {

enum class ArchiveTag : uint8_t {
    Int64 = 1,       // varint64 of the two's complement bits
    Double = 2,      // 8 bytes little-endian IEEE 754
    String = 3,      // varint32 length, UTF-8 bytes
    Bytes = 4,       // varint32 length, bytes
    StringList = 5,  // varint32 count, then each string as length and bytes
    StringMap = 6,   // varint32 count, then key and value strings, keys in ascending order
};

Bytes encodeArchivedValue(const ArchivedValue& value);

// nullopt (with the reason in *error when given) for unknown tags, truncation or trailing bytes.
std::optional<ArchivedValue> decodeArchivedValue(const uint8_t* data, size_t size,
                                                 std::string* error = nullptr);

}  // namespace tessel
