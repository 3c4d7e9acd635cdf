#include "Ferrant/core/FerrantRSAKeyLoader.h"

#include <regex>

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include "Ferrant/core/FerrantBase64.h"
#include "Ferrant/core/FerrantErrors.h"

namespace ferrant::FerrantRSAKeyLoader {

namespace {

enum class Structure { SubjectPublicKeyInfo, RSAPublicKey, RSAPrivateKey, PrivateKeyInfo };

// The tag of the element at `index` inside the DER's outer SEQUENCE; -1 when there is none.
// It tells the PKCS#1 structures from the wrapped ones, which OpenSSL's decoders would both take:
// RSAPublicKey starts with INTEGER n where SubjectPublicKeyInfo has its algorithm SEQUENCE, and
// RSAPrivateKey has INTEGER n after the version where PrivateKeyInfo has the algorithm.
int elementTag(const unsigned char* der, long length, int index) {
    const unsigned char* p = der;
    long inner = 0;
    int tag = 0;
    int cls = 0;
    if ((ASN1_get_object(&p, &inner, &tag, &cls, length) & 0x80) || tag != V_ASN1_SEQUENCE) {
        return -1;
    }
    const unsigned char* end = p + inner;
    for (int i = 0; p < end; ++i) {
        if (ASN1_get_object(&p, &inner, &tag, &cls, end - p) & 0x80) {
            return -1;
        }
        if (i == index) {
            return tag;
        }
        p += inner;
    }
    return -1;
}

EVP_PKEY* decode(Structure structure, const unsigned char** p, long length) {
    switch (structure) {
        case Structure::SubjectPublicKeyInfo:
            return d2i_PUBKEY(nullptr, p, length);
        case Structure::RSAPublicKey:
            if (elementTag(*p, length, 0) != V_ASN1_INTEGER) return nullptr;
            return d2i_PublicKey(EVP_PKEY_RSA, nullptr, p, length);
        case Structure::RSAPrivateKey:
            if (elementTag(*p, length, 1) != V_ASN1_INTEGER) return nullptr;
            return d2i_PrivateKey(EVP_PKEY_RSA, nullptr, p, length);
        case Structure::PrivateKeyInfo: {
            PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, p, length);
            if (!info) return nullptr;
            EVP_PKEY* key = EVP_PKCS82PKEY(info);
            PKCS8_PRIV_KEY_INFO_free(info);
            return key;
        }
    }
    return nullptr;
}

FRRSAKey load(const std::string& pem, Structure structure, QANError* error) {
    auto der = extractKeyData(pem);
    if (!der || der->empty()) {
        return nullptr;
    }
    const unsigned char* p = der->data();
    FRRSAKey key(decode(structure, &p, static_cast<long>(der->size())));
    const bool whole = p == der->data() + der->size();
    if (!key || !whole || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        const unsigned long code = ERR_get_error();
        ERR_clear_error();
        if (error) {
            *error =
                fr_clientError(FRErrorRSA, "RSA key import error, status:" + std::to_string(code));
        }
        return nullptr;
    }
    return key;
}

}  // namespace

FRRSAKey loadX509PEMPublicKey(const std::string& pem, QANError* error) {
    return load(pem, Structure::SubjectPublicKeyInfo, error);
}

FRRSAKey loadRSAPEMPublicKey(const std::string& pem, QANError* error) {
    return load(pem, Structure::RSAPublicKey, error);
}

FRRSAKey loadRSAPEMPrivateKey(const std::string& pem, QANError* error) {
    return load(pem, Structure::RSAPrivateKey, error);
}

FRRSAKey loadX509PEMPrivateKey(const std::string& pem, QANError* error) {
    return load(pem, Structure::PrivateKeyInfo, error);
}

std::optional<std::vector<uint8_t>> extractKeyData(const std::string& pem) {
    return ferrant_base64_decode(strippedPEMKey(pem));
}

std::string strippedPEMKey(const std::string& pem) {
    static const std::regex begin("-----BEGIN (RSA )?(PUBLIC|PRIVATE) KEY-----");
    static const std::regex end("-----END (RSA )?(PUBLIC|PRIVATE) KEY-----");
    std::string text = std::regex_replace(std::regex_replace(pem, begin, ""), end, "");
    std::erase(text, '\n');
    return text;
}

}  // namespace ferrant::FerrantRSAKeyLoader
