#include "QANMacLogin/LoginRecordCipher.h"

#include <memory>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace login_record {
namespace {

using Bytes = std::vector<uint8_t>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

constexpr const char kAad[] = "qlr1";
constexpr size_t kAadBytes = sizeof(kAad) - 1;

std::string toBase64(const Bytes& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                        static_cast<int>(bytes.size()));
    text.resize(written < 0 ? 0 : static_cast<size_t>(written));
    return text;
}

std::optional<Bytes> fromBase64(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    Bytes bytes(text.size() / 4 * 3);
    const int written =
        EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    if (written < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    size_t padding = 0;
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++padding;
    if (padding > 2) return std::nullopt;
    bytes.resize(static_cast<size_t>(written) - padding);
    return bytes;
}

CipherContext newContext() { return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

}  // namespace

bool isEncrypted(const std::string& stored) { return stored.rfind(kPrefix, 0) == 0; }

bool isLegacyPlain(const std::string& stored) { return !stored.empty() && stored.front() == '{'; }

std::optional<std::string> encrypt(const std::string& plain, const LoginKey& key) {
    if (key.size() != kLoginKeyBytes) return std::nullopt;
    Bytes out(kNonceBytes + plain.size() + kTagBytes);
    if (RAND_bytes(out.data(), kNonceBytes) != 1) return std::nullopt;
    auto ctx = newContext();
    int length = 0;
    uint8_t* cipherText = out.data() + kNonceBytes;
    const bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), out.data()) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(kAad),
                          kAadBytes) == 1 &&
        EVP_EncryptUpdate(ctx.get(), cipherText, &length,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), cipherText + length, &length) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes,
                            cipherText + plain.size()) == 1;
    if (!ok) return std::nullopt;
    return std::string(kPrefix) + toBase64(out);
}

std::optional<std::string> decrypt(const std::string& stored, const LoginKey& key) {
    if (key.size() != kLoginKeyBytes || !isEncrypted(stored)) return std::nullopt;
    auto bytes = fromBase64(stored.substr(std::char_traits<char>::length(kPrefix)));
    if (!bytes || bytes->size() < kNonceBytes + kTagBytes) return std::nullopt;
    const size_t cipherBytes = bytes->size() - kNonceBytes - kTagBytes;
    const uint8_t* cipherText = bytes->data() + kNonceBytes;
    std::string plain(cipherBytes, '\0');
    auto ctx = newContext();
    int length = 0;
    int finalLength = 0;
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), bytes->data()) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(kAad),
                          kAadBytes) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                          cipherText, static_cast<int>(cipherBytes)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes,
                            const_cast<uint8_t*>(cipherText + cipherBytes)) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + length,
                            &finalLength) == 1;
    if (!ok) return std::nullopt;
    return plain;
}

}  // namespace login_record
