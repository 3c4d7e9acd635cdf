#include "Ferrant/core/FerrantRSA.h"

#include <memory>

#include <openssl/err.h>
#include <openssl/rsa.h>

#include "Ferrant/core/FerrantBase64.h"
#include "Ferrant/core/FerrantErrors.h"

namespace ferrant::FerrantRSA {

namespace {

using KeyContext = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

enum class Mode { Encrypt, Decrypt, Sign, VerifyRecover };

QANError opensslError() {
    const unsigned long code = ERR_get_error();
    char reason[256] = "RSA operation failed";
    if (code) ERR_error_string_n(code, reason, sizeof reason);
    ERR_clear_error();
    return QANError{"OpenSSL", static_cast<int64_t>(code), reason};
}

std::optional<Bytes> run(Mode mode, int padding, const Bytes& input, EVP_PKEY* key, QANError* error,
                         bool clientError = false) {
    if (input.empty() || !key) {
        return std::nullopt;
    }
    const auto fail = [&]() -> std::optional<Bytes> {
        QANError e = opensslError();
        if (clientError) {
            e = fr_clientError(FRErrorRSA, std::string("FerrantRSA ") +
                                               (mode == Mode::Sign ? "encrypt" : "decrypt") +
                                               " error, status:" + std::to_string(e.code));
        }
        if (error) *error = e;
        return std::nullopt;
    };
    Bytes data = input;
    const size_t modulus = static_cast<size_t>(EVP_PKEY_get_size(key));
    if (padding == RSA_NO_PADDING && data.size() < modulus) {
        data.insert(data.begin(), modulus - data.size(), 0);
    }
    KeyContext ctx(EVP_PKEY_CTX_new(key, nullptr), &EVP_PKEY_CTX_free);
    int ready = 0;
    if (ctx) {
        switch (mode) {
            case Mode::Encrypt:
                ready = EVP_PKEY_encrypt_init(ctx.get());
                break;
            case Mode::Decrypt:
                ready = EVP_PKEY_decrypt_init(ctx.get());
                break;
            case Mode::Sign:
                ready = EVP_PKEY_sign_init(ctx.get());
                break;
            case Mode::VerifyRecover:
                ready = EVP_PKEY_verify_recover_init(ctx.get());
                break;
        }
    }
    if (ready != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), padding) != 1) {
        return fail();
    }
    Bytes out(modulus);
    size_t length = out.size();
    int done = 0;
    switch (mode) {
        case Mode::Encrypt:
            done = EVP_PKEY_encrypt(ctx.get(), out.data(), &length, data.data(), data.size());
            break;
        case Mode::Decrypt:
            done = EVP_PKEY_decrypt(ctx.get(), out.data(), &length, data.data(), data.size());
            break;
        case Mode::Sign:
            done = EVP_PKEY_sign(ctx.get(), out.data(), &length, data.data(), data.size());
            break;
        case Mode::VerifyRecover:
            done =
                EVP_PKEY_verify_recover(ctx.get(), out.data(), &length, data.data(), data.size());
            break;
    }
    if (done != 1) {
        return fail();
    }
    out.resize(length);
    return out;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

using Loader = FRRSAKey (*)(const std::string&, QANError*);
using Operation = std::optional<Bytes> (*)(const Bytes&, EVP_PKEY*, QANError*);

std::optional<std::string> sealString(const std::string& text, const std::string& pem,
                                      Loader loader, Operation op, QANError& error) {
    if (text.empty() || pem.empty()) {
        return std::nullopt;
    }
    FRRSAKey key = loader(pem, &error);
    if (!key) {
        return std::nullopt;
    }
    auto sealed = op(bytesOf(text), key.get(), &error);
    if (!sealed) {
        return std::nullopt;
    }
    return ferrant_base64_encode_data(*sealed);
}

std::optional<std::string> openString(const std::string& base64, const std::string& pem,
                                      Loader loader, Operation op, QANError& error) {
    auto data = ferrant_base64_decode(base64);
    FRRSAKey key = loader(pem, &error);
    if (!data || !key) {
        return std::nullopt;
    }
    auto opened = op(*data, key.get(), &error);
    if (!opened) {
        return std::nullopt;
    }
    return std::string(opened->begin(), opened->end());
}

}  // namespace

std::optional<std::string> encryptString(const std::string& text, const std::string& publicKeyPem,
                                         QANError& error) {
    return sealString(text, publicKeyPem, FerrantRSAKeyLoader::loadX509PEMPublicKey, encryptData,
                      error);
}

std::optional<std::string> encryptStringWithPrivateKey(const std::string& text,
                                                       const std::string& privateKeyPem,
                                                       QANError& error) {
    return sealString(text, privateKeyPem, FerrantRSAKeyLoader::loadX509PEMPrivateKey,
                      encryptDataWithPrivateKey, error);
}

std::optional<std::string> decryptString(const std::string& base64,
                                         const std::string& privateKeyPem, QANError& error) {
    return openString(base64, privateKeyPem, FerrantRSAKeyLoader::loadX509PEMPrivateKey,
                      decryptData, error);
}

std::optional<std::string> decryptStringWithPublicKey(const std::string& base64,
                                                      const std::string& publicKeyPem,
                                                      QANError& error) {
    return openString(base64, publicKeyPem, FerrantRSAKeyLoader::loadX509PEMPublicKey,
                      decryptDataWithPublicKey, error);
}

std::optional<Bytes> encryptData(const Bytes& data, EVP_PKEY* publicKey, QANError* error) {
    return run(Mode::Encrypt, RSA_PKCS1_PADDING, data, publicKey, error);
}

std::optional<Bytes> decryptData(const Bytes& data, EVP_PKEY* privateKey, QANError* error) {
    return run(Mode::Decrypt, RSA_PKCS1_PADDING, data, privateKey, error);
}

std::optional<Bytes> encryptDataWithPrivateKey(const Bytes& data, EVP_PKEY* privateKey,
                                               QANError* error) {
    return run(Mode::Decrypt, RSA_NO_PADDING, data, privateKey, error);
}

std::optional<Bytes> decryptDataWithPublicKey(const Bytes& data, EVP_PKEY* publicKey,
                                              QANError* error) {
    return run(Mode::Encrypt, RSA_NO_PADDING, data, publicKey, error);
}

std::optional<Bytes> encryptDataUsingPrivateKey(const Bytes& data, EVP_PKEY* privateKey,
                                                QANError* error) {
    return run(Mode::Sign, RSA_PKCS1_PADDING, data, privateKey, error, /*clientError=*/true);
}

std::optional<Bytes> decryptDataUsingPublicKey(const Bytes& data, EVP_PKEY* publicKey,
                                               QANError* error) {
    return run(Mode::VerifyRecover, RSA_PKCS1_PADDING, data, publicKey, error,
               /*clientError=*/true);
}

}  // namespace ferrant::FerrantRSA
