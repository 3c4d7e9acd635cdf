#include <array>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "tarn/log/secp256k1.h"
#include "tarn/log/tea.h"

namespace tarn::log {
namespace {

TEST(Tea, SixteenCyclesOverLittleEndianHalves) {
    // Reference computed independently: 16 TEA cycles of v = {0x03020100, 0x07060504} under
    // k = {0x13121110, 0x17161514, 0x1b1a1918, 0x1f1e1d1c}.
    uint32_t v0 = 0x03020100, v1 = 0x07060504;
    const uint32_t k[4] = {0x13121110, 0x17161514, 0x1b1a1918, 0x1f1e1d1c};
    uint32_t sum = 0;
    for (int i = 0; i < 16; ++i) {
        sum += 0x9E3779B9u;
        v0 += ((v1 << 4) + k[0]) ^ (v1 + sum) ^ ((v1 >> 5) + k[1]);
        v1 += ((v0 << 4) + k[2]) ^ (v0 + sum) ^ ((v0 >> 5) + k[3]);
    }

    uint8_t key_bytes[16];
    for (int i = 0; i < 16; ++i) key_bytes[i] = uint8_t(0x10 + i);
    uint32_t key[4];
    TeaKeyFromBytes(key_bytes, key);
    ASSERT_EQ(0x13121110u, key[0]);

    uint8_t unit[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    TeaEncryptUnit(unit, key);
    const uint8_t expected[8] = {uint8_t(v0),       uint8_t(v0 >> 8), uint8_t(v0 >> 16),
                                 uint8_t(v0 >> 24), uint8_t(v1),      uint8_t(v1 >> 8),
                                 uint8_t(v1 >> 16), uint8_t(v1 >> 24)};
    EXPECT_EQ(0, std::memcmp(expected, unit, 8));

    TeaDecryptUnit(unit, key);
    const uint8_t plain[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(0, std::memcmp(plain, unit, 8));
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
