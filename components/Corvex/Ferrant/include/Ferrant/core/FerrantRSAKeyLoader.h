#pragma once
// PEM text to an RSA key. Four forms, each loader accepting only its own DER structure:
//
//   loadX509PEMPublicKey   "-----BEGIN PUBLIC KEY-----"       SubjectPublicKeyInfo
//   loadRSAPEMPublicKey    "-----BEGIN RSA PUBLIC KEY-----"   PKCS#1 RSAPublicKey
//   loadRSAPEMPrivateKey   "-----BEGIN RSA PRIVATE KEY-----"  PKCS#1 RSAPrivateKey
//   loadX509PEMPrivateKey  "-----BEGIN PRIVATE KEY-----"      PKCS#8 PrivateKeyInfo
//
// A text without a decodable body answers none and leaves the error slot alone; DER that is not
// the loader's structure, not RSA, or followed by extra bytes answers none with client error 25.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "qan/error/qan_error.h"

namespace ferrant {

struct FREvpKeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using FRRSAKey = std::unique_ptr<EVP_PKEY, FREvpKeyFree>;

namespace FerrantRSAKeyLoader {

FRRSAKey loadX509PEMPublicKey(const std::string& pem, QANError* error = nullptr);
FRRSAKey loadRSAPEMPublicKey(const std::string& pem, QANError* error = nullptr);
FRRSAKey loadRSAPEMPrivateKey(const std::string& pem, QANError* error = nullptr);
FRRSAKey loadX509PEMPrivateKey(const std::string& pem, QANError* error = nullptr);

// The base64 body of the PEM text, decoded.
std::optional<std::vector<uint8_t>> extractKeyData(const std::string& pem);
// The text without its BEGIN and END lines and without line feeds (carriage returns stay;
// the base64 decoding skips them).
std::string strippedPEMKey(const std::string& pem);

}  // namespace FerrantRSAKeyLoader

}  // namespace ferrant
