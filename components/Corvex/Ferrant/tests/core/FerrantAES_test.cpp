#include "Ferrant/core/FerrantAES.h"

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "Ferrant/core/FerrantBase64.h"

namespace {

using namespace ferrant;
using Bytes = FerrantAES::Bytes;

Bytes fromHex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

Bytes pattern(size_t size) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    return data;
}

// OpenSSL's one-shot AES-CTR from the zero counter block, computed apart from the code under
// test.
Bytes oneShot(const Bytes& data, const std::string& key) {
    const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_ctr()
                               : key.size() == 24 ? EVP_aes_192_ctr()
                                                  : EVP_aes_256_ctr();
    const unsigned char iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(data.size() + 16);
    int n = 0;
    int last = 0;
    EVP_EncryptInit_ex(ctx, cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                       iv);
    EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size()));
    EVP_EncryptFinal_ex(ctx, out.data() + n, &last);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n + last));
    return out;
}

TEST(FerrantAES, CounterModeMatchesTheStandardVectors) {
    // NIST SP 800-38A, F.5.1 and F.5.5.
    const Bytes iv = fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    const Bytes plain = fromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2b7e151628aed2a6abf7158809cf4f3c",
         "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
         "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
         "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6"},
    };
    for (const auto& [key, cipher] : cases) {
        EXPECT_EQ(FerrantAES::encryptData(plain, iv, fromHex(key), FerrantAES::kEncrypt),
                  fromHex(cipher))
            << key;
        EXPECT_EQ(FerrantAES::encryptData(fromHex(cipher), iv, fromHex(key), FerrantAES::kDecrypt),
                  plain)
            << key;
    }
}

TEST(FerrantAES, DirectTransformEqualsOneShotAndRoundTrips) {
    const std::vector<std::string> keys = {"0123456789abcdef", "0123456789abcdefGHIJKLMN",
                                           "0123456789abcdefGHIJKLMNOPQRSTUV"};
    for (const auto& key : keys) {
        for (size_t size : {0u, 1u, 15u, 16u, 17u, 1024u, 2500u}) {
            const Bytes data = pattern(size);
            auto sealed = FerrantAES::directEncryptAESCTRData(data, key);
            ASSERT_TRUE(sealed) << key << " " << size;
            EXPECT_EQ(*sealed, oneShot(data, key)) << key << " " << size;
            EXPECT_EQ(FerrantAES::directDecryptAESCTRData(*sealed, key), data);
        }
    }
}

TEST(FerrantAES, SectionsRestartTheCounterEvery1024Bytes) {
    const std::string key = "0123456789abcdef";
    const Bytes data = pattern(2500);
    auto sectioned = FerrantAES::encryptAESCTRData(data, key);
    auto direct = FerrantAES::directEncryptAESCTRData(data, key);
    ASSERT_TRUE(sectioned && direct);
    ASSERT_EQ(sectioned->size(), 2500u);
    EXPECT_TRUE(std::equal(direct->begin(), direct->begin() + 1024, sectioned->begin()));
    EXPECT_FALSE(std::equal(direct->begin() + 1024, direct->end(), sectioned->begin() + 1024));
    const std::vector<std::pair<size_t, size_t>> sections = {{0, 1024}, {1024, 1024}, {2048, 452}};
    for (const auto& [start, length] : sections) {
        const Bytes part(data.begin() + start, data.begin() + start + length);
        const Bytes expected = oneShot(part, key);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sectioned->begin() + start))
            << start;
    }
    EXPECT_EQ(FerrantAES::decryptAESCTRData(*sectioned, key), data);
    EXPECT_EQ(FerrantAES::encryptAESCTRData({}, key), Bytes{});
}

TEST(FerrantAES, BadKeysFailWithTheStepNamed) {
    struct Case {
        std::string key;
        bool sectioned;
        std::string domain;
        int64_t code;  // 0: any
    };
    const std::vector<Case> cases = {
        {"0123456789", true, "kArgumentError key length", 10},
        {"0123456789", false, "kCreateError", 0},
        {"0123456789abcdefg", false, "kCreateError", 0},
        {"", false, "kCreateError", 0},
    };
    for (const auto& c : cases) {
        QANError error;
        auto out = c.sectioned ? FerrantAES::encryptAESCTRData(pattern(10), c.key, &error)
                               : FerrantAES::directEncryptAESCTRData(pattern(10), c.key, &error);
        EXPECT_FALSE(out) << c.key;
        EXPECT_EQ(error.domain, c.domain) << c.key;
        if (c.code) {
            EXPECT_EQ(error.code, c.code) << c.key;
        }
    }
}

TEST(FerrantAES, RandomKeysAreSixteenLettersOrDigits) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string key = FerrantAES::randomAES128EncryptKey();
        ASSERT_EQ(key.size(), 16u);
        for (char c : key) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << key;
        seen.insert(key);
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_EQ(FerrantAES::randomStringWithLength(0), "");
    EXPECT_EQ(FerrantAES::randomStringWithLength(-3), "");
    EXPECT_EQ(FerrantAES::randomStringWithLength(40).size(), 40u);
}

TEST(FerrantBase64, EncodesAndDecodesSkippingForeignCharacters) {
    EXPECT_EQ(ferrant_base64_encode_data({}), "");
    EXPECT_EQ(ferrant_base64_encode_data({'f', 'o', 'o', 'b'}), "Zm9vYg==");
    const std::vector<std::pair<std::optional<std::string>, std::optional<Bytes>>> cases = {
        {"Zm9vYg==", Bytes{'f', 'o', 'o', 'b'}},
        {"Zm9v\r\nYmFy", Bytes{'f', 'o', 'o', 'b', 'a', 'r'}},
        {"Zm 9v\nYg=\n=", Bytes{'f', 'o', 'o', 'b'}},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"Zm9", std::nullopt},
        {"Zm=v", std::nullopt},
        {"====", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) {
        EXPECT_EQ(ferrant_base64_decode(text), bytes) << text.value_or("(none)");
    }
    const Bytes all = pattern(300);
    EXPECT_EQ(ferrant_base64_decode(ferrant_base64_encode_data(all)), all);
}

}  // namespace
