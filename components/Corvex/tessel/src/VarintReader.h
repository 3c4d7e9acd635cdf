#pragma once
// Varint decoding shared by the plain and the decrypting reader. `nextByte` returns the next
// input byte and throws at the end of the input.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tessel {

// The most bytes either reader takes for one varint; with that many left, no byte needs its own
// bounds check.
constexpr size_t kMaxVarintBytes = 10;

// At most five groups form the value (of the fifth only the low four bits fit); up to five more
// continuation bytes are read and dropped.
template <typename NextByte>
int32_t readVarint32(NextByte&& nextByte) {
    uint32_t result = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        const uint8_t byte = nextByte();
        result |= static_cast<uint32_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            return static_cast<int32_t>(result);
        }
    }
    for (int i = 0; i < 5; i++) {
        if ((nextByte() & 0x80) == 0) {
            return static_cast<int32_t>(result);
        }
    }
    throw std::invalid_argument("InvalidProtocolBuffer malformed varint32");
}

template <typename NextByte>
int64_t readVarint64(NextByte&& nextByte) {
    uint64_t result = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const uint8_t byte = nextByte();
        result |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            return static_cast<int64_t>(result);
        }
    }
    throw std::invalid_argument("InvalidProtocolBuffer malformedInt64");
}

inline std::string reachEndMessage(size_t position, size_t size) {
    return "reach end, m_position: " + std::to_string(position) +
           ", m_size: " + std::to_string(size);
}

// Validates a length prefix against the bytes left.
inline size_t checkLengthPrefix(int32_t length, size_t bytesLeft) {
    if (length < 0) {
        throw std::length_error("InvalidProtocolBuffer negativeSize");
    }
    if (static_cast<size_t>(length) > bytesLeft) {
        throw std::out_of_range("InvalidProtocolBuffer truncatedMessage");
    }
    return static_cast<size_t>(length);
}

}  // namespace tessel
