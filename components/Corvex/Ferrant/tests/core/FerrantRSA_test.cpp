#include "Ferrant/core/FerrantRSA.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "Ferrant/core/FerrantErrors.h"
#include "Ferrant/core/FerrantRSAKeyLoader.h"

namespace {

using namespace ferrant;
using Bytes = FerrantRSA::Bytes;

// The key pair is made by the test; no key is checked in.
struct Pems {
    std::string spkiPublic;    // BEGIN PUBLIC KEY
    std::string pkcs1Public;   // BEGIN RSA PUBLIC KEY
    std::string pkcs1Private;  // BEGIN RSA PRIVATE KEY
    std::string pkcs8Private;  // BEGIN PRIVATE KEY
};

std::string encode(EVP_PKEY* key, int selection, const char* structure) {
    OSSL_ENCODER_CTX* ctx =
        OSSL_ENCODER_CTX_new_for_pkey(key, selection, "PEM", structure, nullptr);
    unsigned char* data = nullptr;
    size_t length = 0;
    std::string pem;
    if (ctx && OSSL_ENCODER_to_data(ctx, &data, &length) == 1) {
        pem.assign(reinterpret_cast<char*>(data), length);
    }
    OPENSSL_free(data);
    OSSL_ENCODER_CTX_free(ctx);
    return pem;
}

Pems makePems(EVP_PKEY* key) {
    return Pems{encode(key, EVP_PKEY_PUBLIC_KEY, "SubjectPublicKeyInfo"),
                encode(key, EVP_PKEY_PUBLIC_KEY, "type-specific"),
                encode(key, EVP_PKEY_KEYPAIR, "type-specific"),
                encode(key, EVP_PKEY_KEYPAIR, "PrivateKeyInfo")};
}

class FerrantRSATest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        EVP_PKEY* key = EVP_RSA_gen(2048);
        ASSERT_TRUE(key);
        pems_ = makePems(key);
        EVP_PKEY_free(key);
        EVP_PKEY* other = EVP_RSA_gen(2048);
        otherPems_ = makePems(other);
        EVP_PKEY_free(other);
        EVP_PKEY* ec = EVP_EC_gen("P-256");
        ecPublic_ = encode(ec, EVP_PKEY_PUBLIC_KEY, "SubjectPublicKeyInfo");
        EVP_PKEY_free(ec);
    }

    static inline Pems pems_;
    static inline Pems otherPems_;
    static inline std::string ecPublic_;
};

TEST_F(FerrantRSATest, EachLoaderTakesOnlyItsOwnForm) {
    using Loader = FRRSAKey (*)(const std::string&, QANError*);
    const std::vector<std::pair<const char*, Loader>> loaders = {
        {"spki public", FerrantRSAKeyLoader::loadX509PEMPublicKey},
        {"pkcs1 public", FerrantRSAKeyLoader::loadRSAPEMPublicKey},
        {"pkcs1 private", FerrantRSAKeyLoader::loadRSAPEMPrivateKey},
        {"pkcs8 private", FerrantRSAKeyLoader::loadX509PEMPrivateKey},
    };
    const std::vector<std::string> forms = {pems_.spkiPublic, pems_.pkcs1Public, pems_.pkcs1Private,
                                            pems_.pkcs8Private};
    ASSERT_NE(pems_.pkcs1Public.find("BEGIN RSA PUBLIC KEY"), std::string::npos);
    ASSERT_NE(pems_.pkcs1Private.find("BEGIN RSA PRIVATE KEY"), std::string::npos);
    for (size_t l = 0; l < loaders.size(); ++l) {
        for (size_t f = 0; f < forms.size(); ++f) {
            QANError error;
            FRRSAKey key = loaders[l].second(forms[f], &error);
            EXPECT_EQ(key != nullptr, l == f) << loaders[l].first << " on form " << f;
            if (l != f) {
                EXPECT_EQ(error.domain, kFerrantClientErrorDomain) << loaders[l].first << " " << f;
                EXPECT_EQ(error.code, FRErrorRSA);
            }
        }
    }
}

TEST_F(FerrantRSATest, UnusablePemTexts) {
    std::string crlf;
    for (char c : pems_.spkiPublic) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    QANError error;
    EXPECT_TRUE(FerrantRSAKeyLoader::loadX509PEMPublicKey(crlf, &error));
    EXPECT_FALSE(error);

    // No decodable body: none, slot untouched.
    for (const std::string& text : {std::string(),
                                    std::string("-----BEGIN PUBLIC KEY-----\n"
                                                "-----END PUBLIC KEY-----\n"),
                                    std::string("A")}) {
        QANError none;
        EXPECT_FALSE(FerrantRSAKeyLoader::loadX509PEMPublicKey(text, &none)) << text;
        EXPECT_FALSE(none) << text;
    }
    // A body that decodes but is not an RSA key.
    QANError notRsa;
    EXPECT_FALSE(FerrantRSAKeyLoader::loadX509PEMPublicKey(ecPublic_, &notRsa));
    EXPECT_EQ(notRsa.code, FRErrorRSA);
    QANError garbage;
    EXPECT_FALSE(FerrantRSAKeyLoader::loadX509PEMPublicKey("AAAA", &garbage));
    EXPECT_EQ(garbage.code, FRErrorRSA);
}

TEST_F(FerrantRSATest, WrappedKeysOpenWithThePrivateHalfInEitherForm) {
    const std::string requestKey = "Ab3dEf6hIj9kLm0p";
    QANError error;
    auto wrapped = FerrantRSA::encryptString(requestKey, pems_.spkiPublic, error);
    ASSERT_TRUE(wrapped) << describe(error);
    EXPECT_EQ(FerrantRSA::decryptString(*wrapped, pems_.pkcs8Private, error), requestKey);

    // PKCS#1 v1.5 is randomised: the same text wraps differently each time.
    EXPECT_NE(FerrantRSA::encryptString(requestKey, pems_.spkiPublic, error), wrapped);

    auto pkcs1Public = FerrantRSAKeyLoader::loadRSAPEMPublicKey(pems_.pkcs1Public);
    auto pkcs1Private = FerrantRSAKeyLoader::loadRSAPEMPrivateKey(pems_.pkcs1Private);
    const Bytes data(requestKey.begin(), requestKey.end());
    auto sealed = FerrantRSA::encryptData(data, pkcs1Public.get());
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size(), 256u);
    EXPECT_EQ(FerrantRSA::decryptData(*sealed, pkcs1Private.get()), data);

    QANError wrong;
    EXPECT_FALSE(FerrantRSA::decryptString(*wrapped, otherPems_.pkcs8Private, wrong));
    EXPECT_EQ(wrong.domain, "OpenSSL");
}

TEST_F(FerrantRSATest, EmptyArgumentsLeaveTheSlotAlone) {
    QANError error;
    EXPECT_FALSE(FerrantRSA::encryptString("", pems_.spkiPublic, error));
    EXPECT_FALSE(FerrantRSA::encryptString("text", "", error));
    EXPECT_FALSE(FerrantRSA::encryptData({}, nullptr, &error));
    EXPECT_FALSE(error);
}

TEST_F(FerrantRSATest, RawAndPrivateModeOperationsInvertEachOther) {
    QANError error;
    auto raw = FerrantRSA::encryptStringWithPrivateKey("hello", pems_.pkcs8Private, error);
    ASSERT_TRUE(raw) << describe(error);
    auto opened = FerrantRSA::decryptStringWithPublicKey(*raw, pems_.spkiPublic, error);
    ASSERT_TRUE(opened) << describe(error);
    // The raw public operation returns the whole modulus-long number.
    ASSERT_EQ(opened->size(), 256u);
    EXPECT_EQ(opened->substr(251), "hello");
    EXPECT_EQ(opened->find_first_not_of('\0'), 251u);

    auto priv = FerrantRSAKeyLoader::loadX509PEMPrivateKey(pems_.pkcs8Private);
    auto pub = FerrantRSAKeyLoader::loadX509PEMPublicKey(pems_.spkiPublic);
    auto otherPub = FerrantRSAKeyLoader::loadX509PEMPublicKey(otherPems_.spkiPublic);
    const Bytes data = {1, 2, 3};
    auto signedData = FerrantRSA::encryptDataUsingPrivateKey(data, priv.get());
    ASSERT_TRUE(signedData);
    EXPECT_EQ(FerrantRSA::decryptDataUsingPublicKey(*signedData, pub.get()), data);
    QANError wrongKey;
    EXPECT_FALSE(FerrantRSA::decryptDataUsingPublicKey(*signedData, otherPub.get(), &wrongKey));
    EXPECT_EQ(wrongKey.domain, kFerrantClientErrorDomain);
    EXPECT_EQ(wrongKey.code, FRErrorRSA);
}

}  // namespace
