#pragma once
// RSA for wrapping request keys: PKCS#1 v1.5 encryption with the server's public key, and the
// matching and raw operations the stand-in server and tests need.
//
//   QANError error;
//   auto wrapped = ferrant::FerrantRSA::encryptString(requestKey, serverPublicKeyPem, error);
//
// Operations answer none on failure. With no data or no key they leave the slot alone; a
// failing RSA operation puts an error of domain "OpenSSL" (or client error 25 for the PKCS#1
// private-key-mode pair) into it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Ferrant/core/FerrantRSAKeyLoader.h"
#include "qan/error/qan_error.h"

namespace ferrant::FerrantRSA {

using Bytes = std::vector<uint8_t>;

// Text -> PKCS#1 v1.5 cipher text under an SPKI public key, in base64. None for empty text or
// key text (slot untouched), or when loading or encrypting fails (slot set).
std::optional<std::string> encryptString(const std::string& text, const std::string& publicKeyPem,
                                         QANError& error);
// Text -> the raw private-key operation under a PKCS#8 private key, in base64.
std::optional<std::string> encryptStringWithPrivateKey(const std::string& text,
                                                       const std::string& privateKeyPem,
                                                       QANError& error);
// Base64 PKCS#1 v1.5 cipher text -> text, under a PKCS#8 private key.
std::optional<std::string> decryptString(const std::string& base64,
                                         const std::string& privateKeyPem, QANError& error);
// Base64 -> text through the raw public-key operation, under an SPKI public key.
std::optional<std::string> decryptStringWithPublicKey(const std::string& base64,
                                                      const std::string& publicKeyPem,
                                                      QANError& error);

// PKCS#1 v1.5 encryption and decryption.
std::optional<Bytes> encryptData(const Bytes& data, EVP_PKEY* publicKey, QANError* error = nullptr);
std::optional<Bytes> decryptData(const Bytes& data, EVP_PKEY* privateKey,
                                 QANError* error = nullptr);
// The raw operations (no padding): data shorter than the modulus is taken as the number it
// names (left-padded with zeros); the result has the modulus length.
std::optional<Bytes> encryptDataWithPrivateKey(const Bytes& data, EVP_PKEY* privateKey,
                                               QANError* error = nullptr);
std::optional<Bytes> decryptDataWithPublicKey(const Bytes& data, EVP_PKEY* publicKey,
                                              QANError* error = nullptr);
// PKCS#1 v1.5 in private-key mode (block type 1) and its public-key inverse; failures are
// client error 25.
std::optional<Bytes> encryptDataUsingPrivateKey(const Bytes& data, EVP_PKEY* privateKey,
                                                QANError* error = nullptr);
std::optional<Bytes> decryptDataUsingPublicKey(const Bytes& data, EVP_PKEY* publicKey,
                                               QANError* error = nullptr);

}  // namespace ferrant::FerrantRSA
