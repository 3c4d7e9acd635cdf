#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tarn/comm/autobuffer.h"
#include "tarn/log/log_block_format.h"
#include "tarn/log/log_crypt.h"
#include "tarn/log/secp256k1.h"
#include "tarn/log/tea.h"
#include "tarn/log/testing/block_reader.h"

namespace tarn::log {
namespace {

// Bytes of hex digits; the tests' vectors are written as hex.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

std::string ToHex(const void* data, size_t len) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < len; ++i) {
        const uint8_t b = static_cast<const uint8_t*>(data)[i];
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0xF];
    }
    return hex;
}

// The cipher's unit layout: each 32-bit word little-endian.
template <size_t N>
std::array<uint8_t, 4 * N> LittleEndian(const uint32_t (&words)[N]) {
    std::array<uint8_t, 4 * N> bytes{};
    for (size_t i = 0; i < 4 * N; ++i) bytes[i] = uint8_t(words[i / 4] >> (8 * (i % 4)));
    return bytes;
}

struct TeaVector {
    uint32_t key[4];
    uint32_t plain[2];
    int cycles;
    uint32_t cipher[2];
};

TEST(Tea, KnownAnswers) {
    const TeaVector vectors[] = {
        // The published test vectors of the reference algorithm (32 cycles).
        {{0, 0, 0, 0}, {0, 0}, 32, {0x41ea3a0a, 0x94baa940}},
        {{0, 0, 0, 0}, {0x01020304, 0x05060708}, 32, {0x6a2f9cf3, 0xfccf3c55}},
        {{0x01234567, 0x12345678, 0x23456789, 0x3456789a}, {0, 0}, 32, {0x34e943b0, 0x900f5dcb}},
        {{0x01234567, 0x12345678, 0x23456789, 0x3456789a},
         {0x01020304, 0x05060708},
         32,
         {0x773dc179, 0x878a81c0}},
        // The 16 cycles of log files, computed with a separate implementation of the reference.
        {{0, 0, 0, 0}, {0, 0}, 16, {0xa889f798, 0x182d8083}},
        {{0x01234567, 0x12345678, 0x23456789, 0x3456789a},
         {0x01020304, 0x05060708},
         16,
         {0x6f6aad16, 0x25a78fff}},
    };
    for (const TeaVector& v : vectors) {
        const auto key_bytes = LittleEndian(v.key);
        uint32_t key[4];
        TeaKeyFromBytes(key_bytes.data(), key);
        EXPECT_EQ(0, std::memcmp(v.key, key, sizeof(key)));

        auto unit = LittleEndian(v.plain);
        TeaEncryptUnit(unit.data(), key, v.cycles);
        EXPECT_EQ(ToHex(LittleEndian(v.cipher).data(), 8), ToHex(unit.data(), 8))
            << std::hex << v.key[0] << " " << v.plain[0] << " cycles " << std::dec << v.cycles;
        TeaDecryptUnit(unit.data(), key, v.cycles);
        EXPECT_EQ(ToHex(LittleEndian(v.plain).data(), 8), ToHex(unit.data(), 8));
    }

    // Log files use 16 cycles unless told otherwise.
    const uint32_t words[2] = {0x01020304, 0x05060708};
    auto unit = LittleEndian(words);
    const uint32_t key[4] = {0x01234567, 0x12345678, 0x23456789, 0x3456789a};
    TeaEncryptUnit(unit.data(), key);
    const uint32_t sixteen[2] = {0x6f6aad16, 0x25a78fff};
    EXPECT_EQ(ToHex(LittleEndian(sixteen).data(), 8), ToHex(unit.data(), 8));
}

// A keyed async block computed apart from this code: secp256k1 agreement between the server key
// 01 02 .. 20 and the client key 41 42 .. 60, the TEA key from the secret's first 16 bytes,
// "known answer record\n" deflated (raw, one sync flush) and enciphered in 8-byte units.
constexpr char kServerPrivateKey[] =
    "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20";
constexpr char kServerPublicKey[] =
    "84bf7562262bbd6940085748f3be6afa52ae317155181ece31b66351ccffa4b0"
    "8cc43d63b2859d469fee15f31c9edb5324266e6fd0407e87382d60fc4511acd8";
constexpr char kClientPrivateKey[] =
    "4142434445464748494a4b4c4d4e4f505152535455565758595a5b5c5d5e5f60";
constexpr char kClientPublicKey[] =
    "7c3f0429768437a942f1818ef1616c609b7a6d8a8dd245e179c8c0838e7d169d"
    "a6d2234a02de9a9568ed2a6c5d327266f1f7810d1913db12c44277ddb18097ad";
constexpr char kRecord[] = "known answer record\n";
constexpr char kDeflated[] = "cacecb2fcf5348cc2b2e4f2d52284a4dce2f4ae102000000ffff";
// The last 26 % 8 = 2 bytes stay in clear.
constexpr char kEnciphered[] = "c3d86619f89c46c342c0f4b69889791b1996d48614540a92ffff";
// Magic 0x07, sequence 1, hours 10 and 11, length 26, the client key, the payload, the tailer.
constexpr char kBlock[] =
    "0701000a0b1a000000"
    "7c3f0429768437a942f1818ef1616c609b7a6d8a8dd245e179c8c0838e7d169d"
    "a6d2234a02de9a9568ed2a6c5d327266f1f7810d1913db12c44277ddb18097ad"
    "c3d86619f89c46c342c0f4b69889791b1996d48614540a92ffff"
    "00";

TEST(KeyedLogBlock, WriterEnciphersTheKnownAnswer) {
    const std::string client_pub = FromHex(kClientPublicKey);
    const std::string client_priv = FromHex(kClientPrivateKey);
    LogCrypt crypt(kServerPublicKey, reinterpret_cast<const uint8_t*>(client_pub.data()),
                   reinterpret_cast<const uint8_t*>(client_priv.data()));
    ASSERT_TRUE(crypt.IsCrypt());

    char header[kHeaderLen] = {};
    crypt.SetHeaderInfo(header, true, kMagicZlibAsyncKeyed);
    EXPECT_EQ(kClientPublicKey, ToHex(header + kClientKeyOffset, kClientKeyLen));

    const std::string plain = FromHex(kDeflated);
    AutoBuffer out;
    size_t clear_tail = 0;
    crypt.CryptAsyncLog(plain.data(), plain.size(), out, clear_tail);
    EXPECT_EQ(kEnciphered, ToHex(out.Ptr(), out.Length()));
    EXPECT_EQ(2u, clear_tail);
}

TEST(KeyedLogBlock, ReaderDecodesTheKnownAnswer) {
    testing::ServerKey server;
    const std::string priv = FromHex(kServerPrivateKey);
    const std::string pub = FromHex(kServerPublicKey);
    std::copy(priv.begin(), priv.end(), server.private_key.begin());
    std::copy(pub.begin(), pub.end(), server.public_key.begin());
    server.public_hex = kServerPublicKey;

    const auto blocks = testing::DecodeBlocks(FromHex(kBlock), server);
    ASSERT_EQ(1u, blocks.size());
    EXPECT_EQ(kMagicZlibAsyncKeyed, blocks[0].magic);
    EXPECT_EQ(1, blocks[0].sequence);
    EXPECT_EQ(kRecord, blocks[0].text);
}

TEST(Secp256k1, BothSidesAgreeOnTheSecret) {
    uint8_t server_pub[64], server_priv[32], client_pub[64], client_priv[32];
    ASSERT_TRUE(Secp256k1MakeKey(server_pub, server_priv));
    ASSERT_TRUE(Secp256k1MakeKey(client_pub, client_priv));

    uint8_t a[32], b[32];
    ASSERT_TRUE(Secp256k1SharedSecret(server_pub, client_priv, a));
    ASSERT_TRUE(Secp256k1SharedSecret(client_pub, server_priv, b));
    EXPECT_EQ(0, std::memcmp(a, b, 32));
}

TEST(Secp256k1, KnownPrivateKeyOneGivesTheGenerator) {
    // With private key 1 the secret is the X of the peer's point; with the peer G, it is G.x.
    const uint8_t gx[32] = {0x79, 0xBE, 0x66, 0x7E, 0xF9, 0xDC, 0xBB, 0xAC, 0x55, 0xA0, 0x62,
                            0x95, 0xCE, 0x87, 0x0B, 0x07, 0x02, 0x9B, 0xFC, 0xDB, 0x2D, 0xCE,
                            0x28, 0xD9, 0x59, 0xF2, 0x81, 0x5B, 0x16, 0xF8, 0x17, 0x98};
    const uint8_t gy[32] = {0x48, 0x3A, 0xDA, 0x77, 0x26, 0xA3, 0xC4, 0x65, 0x5D, 0xA4, 0xFB,
                            0xFC, 0x0E, 0x11, 0x08, 0xA8, 0xFD, 0x17, 0xB4, 0x48, 0xA6, 0x85,
                            0x54, 0x19, 0x9C, 0x47, 0xD0, 0x8F, 0xFB, 0x10, 0xD4, 0xB8};
    uint8_t g[64];
    std::memcpy(g, gx, 32);
    std::memcpy(g + 32, gy, 32);
    uint8_t one[32] = {};
    one[31] = 1;
    uint8_t secret[32];
    ASSERT_TRUE(Secp256k1SharedSecret(g, one, secret));
    EXPECT_EQ(0, std::memcmp(gx, secret, 32));
}

TEST(Secp256k1, PointOffTheCurveIsRefused) {
    uint8_t pub[64], priv[32];
    ASSERT_TRUE(Secp256k1MakeKey(pub, priv));
    pub[63] ^= 1;
    uint8_t secret[32];
    EXPECT_FALSE(Secp256k1SharedSecret(pub, priv, secret));
}

}  // namespace
}  // namespace tarn::log
