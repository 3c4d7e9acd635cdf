#pragma once
// One prepared item of the two-pass encoder: what it writes and how many bytes that takes.

#include <cstdint>
#include <string>

#include "tessel/TesselBuffer.h"

namespace tessel {

enum class PBEncodeItemType : int32_t {
    None = 0,
    Buffer = 1,     // bytes form of a TesselBuffer
    Container = 2,  // varint32 of valueSize; the elements are the following items
    String = 3,     // bytes form of a std::string
    Int32 = 4,
    UInt32 = 5,
    Int64 = 6,
    UInt64 = 7,
    Date = 10,  // 8-byte double
};

struct PBEncodeItem {
    PBEncodeItemType type = PBEncodeItemType::None;
    // Bytes this item writes, length prefix included.
    uint32_t compiledSize = 0;
    // The payload length.
    uint32_t valueSize = 0;
    union {
        const TesselBuffer* bufferValue;
        const std::string* strValue;
        int32_t int32Value;
        uint32_t uint32Value;
        int64_t int64Value;
        uint64_t uint64Value;
        double dateValue;
    } value{nullptr};
};

}  // namespace tessel
