#include "Ferrant/core/FerrantAES.h"

#include <cstdio>
#include <memory>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace ferrant::FerrantAES {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

constexpr size_t kBlockLength = 16;
constexpr size_t kMaxSections = 65536;

const EVP_CIPHER* ctrCipher(size_t keyLength) {
    switch (keyLength) {
        case 16:
            return EVP_aes_128_ctr();
        case 24:
            return EVP_aes_192_ctr();
        case 32:
            return EVP_aes_256_ctr();
        default:
            return nullptr;
    }
}

// OpenSSL has no status numbers of its own here: the library's error code, or -1 when it
// left none (e.g. a key length AES has no variant for).
int64_t status() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    return code ? static_cast<int64_t>(code) : -1;
}

std::optional<Bytes> failed(const char* step, const char* domain, int64_t code, QANError* error) {
    std::fprintf(stderr, "AES-CTR %s status: %lld\n", step, static_cast<long long>(code));
    if (error) *error = QANError{domain, code, ""};
    return std::nullopt;
}

Bytes keyBytes(const std::string& key) { return Bytes(key.begin(), key.end()); }

// The counter block is as long as the key and zero; only its first 16 bytes are used.
Bytes zeroCounter(const Bytes& key) { return Bytes(std::max(key.size(), kBlockLength), 0); }

std::optional<Bytes> transform(const uint8_t* data, size_t size, const Bytes& iv, const Bytes& key,
                               Operation op, QANError* error) {
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    const EVP_CIPHER* cipher = ctrCipher(key.size());
    if (!ctx || !cipher || iv.size() < kBlockLength ||
        EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(),
                          op == kEncrypt ? 1 : 0) != 1) {
        return failed("create", "kCreateError", status(), error);
    }
    Bytes out(size + kBlockLength);
    int written = 0;
    // EVP takes int lengths; sections and request bodies are far below that, larger data goes
    // in int-sized steps so the counter simply continues.
    size_t done = 0;
    while (done < size) {
        const int step = static_cast<int>(std::min<size_t>(size - done, 1u << 30));
        int n = 0;
        if (EVP_CipherUpdate(ctx.get(), out.data() + written, &n, data + done, step) != 1) {
            return failed("update", "kUpdateError", status(), error);
        }
        written += n;
        done += static_cast<size_t>(step);
    }
    int last = 0;
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
        return failed("final", "kFinalError", status(), error);
    }
    out.resize(static_cast<size_t>(written + last));
    return out;
}

}  // namespace

std::optional<Bytes> directEncryptAESCTRData(const Bytes& data, const std::string& key,
                                             QANError* error) {
    return encrypt(kEncrypt, data, key, error);
}

std::optional<Bytes> directDecryptAESCTRData(const Bytes& data, const std::string& key,
                                             QANError* error) {
    return encrypt(kDecrypt, data, key, error);
}

std::optional<Bytes> encryptAESCTRData(const Bytes& data, const std::string& key, QANError* error) {
    return sectionEncrypt(kEncrypt, data, key, error);
}

std::optional<Bytes> decryptAESCTRData(const Bytes& data, const std::string& key, QANError* error) {
    return sectionEncrypt(kDecrypt, data, key, error);
}

std::optional<Bytes> encrypt(Operation op, const Bytes& data, const std::string& key,
                             QANError* error) {
    const Bytes k = keyBytes(key);
    return encryptData(data, zeroCounter(k), k, op, error);
}

std::optional<Bytes> sectionEncrypt(Operation op, const Bytes& data, const std::string& key,
                                    QANError* error) {
    const Bytes k = keyBytes(key);
    auto out = sectionEncryptData(data, op, zeroCounter(k), k, error);
    if (error) {
        std::fprintf(stderr, "encrypt operation:%u, error:%s\n", static_cast<unsigned>(op),
                     describe(*error).c_str());
    }
    return out;
}

std::optional<Bytes> encryptData(const Bytes& data, const Bytes& iv, const Bytes& key, Operation op,
                                 QANError* error) {
    return transform(data.data(), data.size(), iv, key, op, error);
}

std::optional<Bytes> encryptData(const Bytes& data, const Bytes& iv, const Bytes& key, Operation op,
                                 size_t remainLength, QANError* error) {
    if (remainLength > data.size()) {
        if (error) *error = QANError{"kArgumentError remain length", 0, ""};
        return std::nullopt;
    }
    const size_t start = data.size() - remainLength;
    return transform(data.data() + start, std::min(kSectionLength, remainLength), iv, key, op,
                     error);
}

std::optional<Bytes> sectionEncryptData(const Bytes& data, Operation op, const Bytes& iv,
                                        const Bytes& key, QANError* error) {
    if (key.size() < 16) {
        std::fprintf(stderr, "AES-CTR argument key.length: %zu < AES128\n", key.size());
        if (error)
            *error = QANError{"kArgumentError key length", static_cast<int64_t>(key.size()), ""};
        return std::nullopt;
    }
    if (data.size() >= kMaxSections * kSectionLength) {
        if (error)
            *error = QANError{"kArgumentError data length", static_cast<int64_t>(data.size()), ""};
        return std::nullopt;
    }
    Bytes out;
    out.reserve(data.size());
    for (size_t start = 0; start < data.size(); start += kSectionLength) {
        if (auto section = encryptData(data, iv, key, op, data.size() - start, error)) {
            out.insert(out.end(), section->begin(), section->end());
        }
    }
    return out;
}

std::string randomAES128EncryptKey() { return randomStringWithLength(16); }

std::string randomStringWithLength(int64_t length) {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr uint32_t kCount = sizeof kAlphabet - 1;
    // Draws at or above the largest multiple of 62 are redrawn, so every character is equally
    // likely.
    constexpr uint32_t kLimit = UINT32_MAX - UINT32_MAX % kCount;
    std::string out;
    while (static_cast<int64_t>(out.size()) < length) {
        uint32_t draw = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&draw), sizeof draw) != 1) {
            return {};
        }
        if (draw < kLimit) out += kAlphabet[draw % kCount];
    }
    return out;
}

}  // namespace ferrant::FerrantAES
