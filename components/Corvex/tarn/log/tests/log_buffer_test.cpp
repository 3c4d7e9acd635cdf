#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tarn/log/testing/block_reader.h"
#include "tarn/log/log_block_format.h"
#include "tarn/log/log_zlib_buffer.h"
#include "tarn/log/log_zstd_buffer.h"
#include "tarn/log/secp256k1.h"
#include "tarn/log/tea.h"

namespace tarn::log {
namespace {

using testing::DecodeBlocks;
using testing::DecodedBlock;
using testing::MakeServerKey;
using testing::ServerKey;

constexpr size_t kRegionLen = 153600;

enum class Codec { kZlib, kZstd };

std::unique_ptr<LogBaseBuffer> MakeBuffer(Codec codec, std::vector<char>& region, bool compress,
                                          const char* key) {
    if (codec == Codec::kZstd) {
        return std::make_unique<LogZstdBuffer>(region.data(), region.size(), compress, key, 6);
    }
    return std::make_unique<LogZlibBuffer>(region.data(), region.size(), compress, key);
}

std::string AsString(AutoBuffer& buf) {
    return std::string(static_cast<const char*>(buf.Ptr()), buf.Length());
}

struct KindCase {
    const char* name;
    Codec codec;
    bool async;
    bool keyed;
    uint8_t magic;
};

class BlockKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(BlockKind, RoundTripsThroughTheReader) {
    const KindCase& c = GetParam();
    ServerKey server = MakeServerKey();
    ASSERT_EQ(128u, server.public_hex.size());
    std::vector<char> region(kRegionLen);
    auto buffer = MakeBuffer(c.codec, region, true, c.keyed ? server.public_hex.c_str() : nullptr);

    const std::vector<std::string> lines = {"[I][first line\n", "second, a bit longer line!\n",
                                            std::string(3000, 'x') + "\n", "12345\n"};
    std::string expected;
    AutoBuffer out;
    if (c.async) {
        for (const auto& l : lines) ASSERT_TRUE(buffer->Write(l.data(), l.size()));
        buffer->Flush(out);
        for (const auto& l : lines) expected += l;
        EXPECT_EQ(0u, buffer->GetData().Length());
    } else {
        ASSERT_TRUE(buffer->Write(lines[0].data(), lines[0].size(), out));
        expected = lines[0];
        EXPECT_EQ(0u, buffer->GetData().Length()) << "a sync write leaves the region alone";
    }

    std::vector<DecodedBlock> blocks = DecodeBlocks(AsString(out), server);
    ASSERT_EQ(1u, blocks.size());
    const DecodedBlock& b = blocks[0];
    EXPECT_EQ(c.magic, b.magic);
    EXPECT_EQ(expected, b.text);
    EXPECT_EQ(c.async, b.sequence != 0);
    const std::array<uint8_t, 64> zero{};
    EXPECT_EQ(c.keyed, b.client_key != zero) << "no key leaves the key bytes zero";
    if (!c.async) {
        EXPECT_EQ(0, std::memcmp(out.Ptr(kHeaderLen), expected.data(), expected.size()))
            << "sync payloads are stored in clear, also under a key";
    }
    if (c.keyed && c.async) {
        EXPECT_TRUE(DecodeBlocks(AsString(out)).at(0).text.empty())
            << "a keyed async payload is unreadable without the server key";
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, BlockKind,
    ::testing::Values(KindCase{"ZlibSyncKeyed", Codec::kZlib, false, true, 0x06},
                      KindCase{"ZlibAsyncKeyed", Codec::kZlib, true, true, 0x07},
                      KindCase{"ZlibSyncPlain", Codec::kZlib, false, false, 0x08},
                      KindCase{"ZlibAsyncPlain", Codec::kZlib, true, false, 0x09},
                      KindCase{"ZstdSyncKeyed", Codec::kZstd, false, true, 0x0A},
                      KindCase{"ZstdSyncPlain", Codec::kZstd, false, false, 0x0B},
                      KindCase{"ZstdAsyncKeyed", Codec::kZstd, true, true, 0x0C},
                      KindCase{"ZstdAsyncPlain", Codec::kZstd, true, false, 0x0D}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogCryptKey, MalformedServerKeysMeanNoEncryption) {
    std::string good = MakeServerKey().public_hex;
    std::string off_curve = good;
    off_curve[127] = off_curve[127] == '0' ? '1' : '0';
    const std::vector<std::string> keys = {good.substr(0, 127), good + "0",
                                           good.substr(0, 127) + "g", "", off_curve};
    for (const auto& key : keys) {
        for (Codec codec : {Codec::kZlib, Codec::kZstd}) {
            std::vector<char> region(4096);
            auto buffer = MakeBuffer(codec, region, true, key.c_str());
            AutoBuffer out;
            ASSERT_TRUE(buffer->Write("abc", 3, out));
            ASSERT_TRUE(buffer->Write("abc", 3));
            buffer->Flush(out);
            auto blocks = DecodeBlocks(AsString(out));
            ASSERT_EQ(2u, blocks.size());
            bool zlib = codec == Codec::kZlib;
            EXPECT_EQ(zlib ? 0x08 : 0x0B, blocks[0].magic) << key;
            EXPECT_EQ(zlib ? 0x09 : 0x0D, blocks[1].magic) << key;
            EXPECT_EQ("abc", blocks[1].text);
        }
    }
}

TEST(LogBuffer, TrailingBytesStayClearUntilTheirUnitIsComplete) {
    ServerKey server = MakeServerKey();
    std::vector<char> region(4096);
    // Without compression the payload is the record bytes, so the units can be checked.
    LogZlibBuffer buffer(region.data(), region.size(), false, server.public_hex.c_str());
    const char plain[] = "0123456789abcdef";
    ASSERT_TRUE(buffer.Write(plain, 13));

    uint8_t secret[32];
    ASSERT_TRUE(Secp256k1SharedSecret(reinterpret_cast<uint8_t*>(&region[kClientKeyOffset]),
                                      server.private_key.data(), secret));
    uint32_t key[4];
    TeaKeyFromBytes(secret, key);
    const auto* payload = reinterpret_cast<uint8_t*>(&region[kHeaderLen]);

    EXPECT_EQ(86u, buffer.GetData().Length());
    EXPECT_NE(0, std::memcmp(payload, plain, 8));
    EXPECT_EQ(0, std::memcmp(payload + 8, plain + 8, 5)) << "the last 5 bytes stay in clear";

    ASSERT_TRUE(buffer.Write(plain + 13, 3));
    uint8_t unit[8];
    std::memcpy(unit, payload + 8, 8);
    EXPECT_NE(0, std::memcmp(unit, plain + 8, 8));
    TeaDecryptUnit(unit, key);
    EXPECT_EQ(0, std::memcmp(unit, plain + 8, 8)) << "bytes 8..15 enciphered as one unit";
    std::memcpy(unit, payload, 8);
    TeaDecryptUnit(unit, key);
    EXPECT_EQ(0, std::memcmp(unit, plain, 8)) << "the first unit is enciphered exactly once";
}

TEST(LogBuffer, AsyncSequenceNumbersWrapPastZero) {
    std::vector<char> region(256);
    LogZstdBuffer buffer(region.data(), region.size(), true, nullptr, 1);
    int previous = -1;
    // More blocks than the 16-bit counter holds, so the wrap is seen wherever it starts.
    for (int i = 0; i < 65537; ++i) {
        ASSERT_TRUE(buffer.Write("x", 1));
        int seq = uint8_t(region[1]) | uint8_t(region[2]) << 8;
        ASSERT_NE(0, seq);
        if (previous >= 0) {
            ASSERT_EQ(previous == 65535 ? 1 : previous + 1, seq);
        }
        previous = seq;
        AutoBuffer out;
        buffer.Flush(out);
    }
}

TEST(LogBuffer, ConcurrentBuffersNeverShareASequenceNumber) {
    constexpr int kThreads = 4;
    constexpr int kBlocks = 2000;  // together well below the 65535 numbers of one round
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&seen, t] {
            std::vector<char> region(256);
            LogZstdBuffer buffer(region.data(), region.size(), true, nullptr, 1);
            for (int i = 0; i < kBlocks; ++i) {
                buffer.Write("x", 1);
                seen[t].push_back(uint8_t(region[1]) | uint8_t(region[2]) << 8);
                AutoBuffer out;
                buffer.Flush(out);
            }
        });
    }
    for (auto& th : threads) th.join();
    std::set<int> all;
    for (const auto& s : seen) all.insert(s.begin(), s.end());
    EXPECT_EQ(size_t(kThreads * kBlocks), all.size());
    EXPECT_EQ(0u, all.count(0));
}

TEST(LogBuffer, FlushOfAnEmptyBlockWritesNothing) {
    std::vector<char> region(1024);
    LogZstdBuffer buffer(region.data(), region.size(), true, nullptr, 3);
    AutoBuffer out;
    buffer.Flush(out);
    EXPECT_EQ(0u, out.Length());

    // A header left without any record (length field 0) is dropped too.
    region[0] = char(kMagicZstdAsyncPlain);
    LogZstdBuffer taken_over(region.data(), region.size(), true, nullptr, 3);
    EXPECT_EQ(kHeaderLen, taken_over.GetData().Length());
    taken_over.Flush(out);
    EXPECT_EQ(0u, out.Length());
    EXPECT_EQ(0, region[0]);
}

struct RecoveryCase {
    uint8_t magic;
    uint32_t length;
    size_t expected;
};

TEST(LogBuffer, RecoveryTakesOverOnlyBlocksThatFitTheRegion) {
    constexpr size_t kRegion = 1024;
    const RecoveryCase cases[] = {
        {0x07, 500, 573},
        {0x00, 500, 0},
        {0x0E, 500, 0},
        {0x09, kRegion - kHeaderLen - kTailerLen, kRegion - kTailerLen},  // tailer just fits
        {0x09, kRegion - kHeaderLen, 0},                                  // tailer would not
        {0x0D, 0xFFFFFFFF, 0},
    };
    for (const auto& c : cases) {
        std::vector<char> region(kRegion, 'z');
        region[0] = char(c.magic);
        for (int i = 0; i < 4; ++i) region[kLengthOffset + i] = char(uint8_t(c.length >> (8 * i)));
        LogZlibBuffer buffer(region.data(), region.size(), true, nullptr);
        EXPECT_EQ(c.expected, buffer.GetData().Length()) << int(c.magic) << " " << c.length;

        AutoBuffer out;
        buffer.Flush(out);
        EXPECT_EQ(c.expected == 0 ? 0 : c.expected + kTailerLen, out.Length());
        EXPECT_EQ(std::vector<char>(kRegion, 0), region) << "the region is emptied";
    }
}

}  // namespace
}  // namespace tarn::log
