#include "QANMacLogin/LoginRecordCipher.h"

#include <string>

#include <gtest/gtest.h>

namespace {

const LoginKey kKey(kLoginKeyBytes, 0x42);

TEST(LoginRecordCipher, SealsAndOpensWithoutShowingThePlainText) {
    const std::string plain = R"({"accessToken":"secret-token"})";
    const auto sealed = login_record::encrypt(plain, kKey);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_TRUE(login_record::isEncrypted(*sealed));
    EXPECT_EQ(sealed->find("secret-token"), std::string::npos);
    EXPECT_EQ(login_record::decrypt(*sealed, kKey), plain);
    // A fresh nonce each time.
    EXPECT_NE(login_record::encrypt(plain, kKey), sealed);
    EXPECT_EQ(login_record::decrypt(*login_record::encrypt("", kKey), kKey), "");
}

TEST(LoginRecordCipher, AnythingButAnIntactRecordUnderTheKeyIsRefused) {
    const std::string sealed = *login_record::encrypt(R"({"openId":"o"})", kKey);
    std::string flipped = sealed;
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    struct Case {
        const char* name;
        std::string stored;
        LoginKey key;
    };
    const Case cases[] = {
        {"other key", sealed, LoginKey(kLoginKeyBytes, 0x43)},
        {"short key", sealed, LoginKey(16, 0x42)},
        {"flipped byte", flipped, kKey},
        {"truncated", sealed.substr(0, sealed.size() - 4), kKey},
        {"no payload", "qlr1:", kKey},
        {"not base64", "qlr1:!!!!", kKey},
        {"other version", "qlr2:" + sealed.substr(5), kKey},
        {"plain", R"({"openId":"o"})", kKey},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(login_record::decrypt(c.stored, c.key), std::nullopt) << c.name;
    }
    EXPECT_EQ(login_record::encrypt("x", LoginKey(16, 1)), std::nullopt);
}

TEST(LoginRecordCipher, TellsTheStoredForms) {
    EXPECT_TRUE(login_record::isLegacyPlain(R"({"openId":"o"})"));
    EXPECT_FALSE(login_record::isLegacyPlain("qlr1:abcd"));
    EXPECT_FALSE(login_record::isLegacyPlain(""));
    EXPECT_TRUE(login_record::isEncrypted("qlr1:abcd"));
    EXPECT_FALSE(login_record::isEncrypted("{}"));
}

}  // namespace
