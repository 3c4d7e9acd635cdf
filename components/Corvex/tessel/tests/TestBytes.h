#pragma once
// Byte helpers for the storage tests: hex fixtures and buffers made from them.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tessel/TesselBuffer.h"

namespace tessel::testing {

using ByteVector = std::vector<uint8_t>;

// "80 01" -> {0x80, 0x01}; blanks are ignored.
inline ByteVector fromHex(const std::string& hex) {
    ByteVector bytes;
    std::string digits;
    for (char c : hex) {
        if (c != ' ') digits += c;
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

inline ByteVector toBytes(const TesselBuffer& buffer) {
    const auto* begin = static_cast<const uint8_t*>(buffer.getPtr());
    return ByteVector(begin, begin + buffer.length());
}

inline TesselBuffer view(const ByteVector& bytes) {
    return TesselBuffer(bytes.data(), bytes.size(), TesselBufferNoCopy);
}

inline ByteVector patternBytes(size_t length, uint8_t seed = 1) {
    ByteVector bytes(length);
    for (size_t i = 0; i < length; i++) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return bytes;
}

// One entry of the encoded dictionary: key and value as bytes forms.
inline void appendEntry(ByteVector& out, const std::string& key, const ByteVector& value) {
    auto appendVarint = [&out](uint32_t v) {
        while (v > 0x7f) {
            out.push_back(static_cast<uint8_t>((v & 0x7f) | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<uint8_t>(v));
    };
    appendVarint(static_cast<uint32_t>(key.size()));
    out.insert(out.end(), key.begin(), key.end());
    appendVarint(static_cast<uint32_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
}

}  // namespace tessel::testing
