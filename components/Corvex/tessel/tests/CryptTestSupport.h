#pragma once
// Reference AES-128-CFB128 through OpenSSL's one-shot EVP interface, for checking AESCrypt.

#include <openssl/evp.h>

#include <stdexcept>

#include "TestBytes.h"
#include "tessel/AESCrypt.h"

namespace tessel::testing {

// The key and vector of the crypt tests.
inline const ByteVector kTestKey = patternBytes(16, 0x21);
inline const ByteVector kTestIV = patternBytes(16, 0x77);

inline AESCrypt testCrypter() {
    return AESCrypt(kTestKey.data(), kTestKey.size(), kTestIV.data(), kTestIV.size());
}

inline ByteVector referenceCFB(const ByteVector& key16, const ByteVector& iv16,
                               const ByteVector& input, bool encrypt = true) {
    ByteVector output(input.size());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    const bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_cfb128(), nullptr, key16.data(), iv16.data(),
                                      encrypt ? 1 : 0) == 1 &&
                    EVP_CipherUpdate(ctx, output.data(), &length, input.data(),
                                     static_cast<int>(input.size())) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) throw std::runtime_error("EVP aes-128-cfb128 failed");
    return output;
}

inline ByteVector padded16(const ByteVector& bytes) {
    ByteVector out(AES_KEY_LEN, 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), AES_KEY_LEN), out.begin());
    return out;
}

}  // namespace tessel::testing
