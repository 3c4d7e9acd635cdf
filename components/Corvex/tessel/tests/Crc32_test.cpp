#include "Crc32.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "TestBytes.h"

namespace tessel {
namespace {

uint32_t zlibCrc(uint32_t crc, const uint8_t* data, size_t length) {
    return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(length)));
}

// Every length around the folding's 64-byte start and 16-byte steps, at every alignment of a
// 16-byte load, and a few long inputs: the value is zlib's whichever way it is computed.
TEST(TesselCrc32, MatchesZlibForEveryLengthAndAlignment) {
    const testing::ByteVector bytes = testing::patternBytes(70'000, 3);
    for (size_t offset = 0; offset < 16; offset++) {
        for (size_t length = 0; length <= 300; length++) {
            ASSERT_EQ(crc32Update(0, bytes.data() + offset, length),
                      zlibCrc(0, bytes.data() + offset, length))
                << "offset " << offset << ", length " << length;
        }
    }
    for (size_t length : {1000u, 4096u, 4097u, 65'535u, 69'984u}) {
        EXPECT_EQ(crc32Update(0, bytes.data() + 5, length), zlibCrc(0, bytes.data() + 5, length))
            << length;
    }
}

// The store continues its CRC over each appended item.
TEST(TesselCrc32, ContinuesAnEarlierValue) {
    const testing::ByteVector bytes = testing::patternBytes(5000, 11);
    const uint32_t whole = zlibCrc(0, bytes.data(), bytes.size());
    for (size_t split : {0u, 1u, 63u, 64u, 100u, 2500u, 4999u, 5000u}) {
        const uint32_t first = crc32Update(0, bytes.data(), split);
        EXPECT_EQ(crc32Update(first, bytes.data() + split, bytes.size() - split), whole) << split;
    }
}

}  // namespace
}  // namespace tessel
