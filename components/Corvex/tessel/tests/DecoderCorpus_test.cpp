#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "CryptTestSupport.h"
#include "DecoderFeed.h"
#include "tessel/MiniPBCoder.h"
#include "tessel/TesselLog.h"

namespace tessel {
namespace {

using testing::ByteVector;

// Valid inputs that the corruptions below start from.
std::vector<ByteVector> seeds() {
    std::vector<ByteVector> result;
    ByteVector plain = testing::fromHex("80 80 80 01");
    testing::appendEntry(plain, "a", testing::patternBytes(5));
    testing::appendEntry(plain, "long", testing::patternBytes(300));
    testing::appendEntry(plain, "a", {});
    testing::appendEntry(plain, "z", testing::patternBytes(30));
    result.push_back(plain);
    const ByteVector key = testing::padded16(testing::patternBytes(15, 1));
    result.push_back(testing::referenceCFB(key, key, plain));
    result.push_back(testing::toBytes(
        MiniPBCoder::encodeDataWithObject(std::vector<std::string>{"x", std::string(200, 'y')})));
    result.push_back(
        testing::toBytes(MiniPBCoder::encodeDataWithObject(std::vector<int64_t>{-1, 1, 1 << 20})));
    return result;
}

class TesselDecoderCorpus : public ::testing::Test {
  protected:
    void SetUp() override {
        savedLevel = currentLogLevel();
        setCurrentLogLevel(TesselLogNone);  // thousands of expected decode errors
    }
    void TearDown() override { setCurrentLogLevel(savedLevel); }

    static void feed(const ByteVector& bytes) {
        // A heap copy of exactly the input's size, so reading one byte past it is caught by ASan.
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        EXPECT_TRUE(testing::feedDecoders(exact.data(), exact.size()));
    }

    TesselLogLevel savedLevel = TesselLogInfo;
};

TEST_F(TesselDecoderCorpus, TruncatedInputs) {
    for (const ByteVector& seed : seeds()) {
        for (size_t length = 0; length <= seed.size(); length++) {
            feed(ByteVector(seed.begin(), seed.begin() + length));
        }
    }
}

TEST_F(TesselDecoderCorpus, GarbledInputs) {
    const uint8_t replacements[] = {0x00, 0x7F, 0x80, 0xFF};
    for (const ByteVector& seed : seeds()) {
        for (size_t at = 0; at < seed.size(); at++) {
            for (uint8_t value : replacements) {
                ByteVector garbled = seed;
                garbled[at] = value;
                feed(garbled);
            }
        }
    }
}

TEST_F(TesselDecoderCorpus, RandomInputs) {
    std::mt19937 generator(20261217);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<size_t> length(0, 400);
    for (int round = 0; round < 2000; round++) {
        ByteVector input(length(generator));
        for (uint8_t& b : input) b = static_cast<uint8_t>(byte(generator));
        // Mostly short lengths, so that entries do parse now and then.
        for (size_t i = 0; i < input.size(); i += 7) input[i] &= 0x3F;
        feed(input);
    }
}

}  // namespace
}  // namespace tessel
