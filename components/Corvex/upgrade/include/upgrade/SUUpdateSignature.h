#pragma once
// Ed25519 signatures of update archives (libsodium), keys and signatures in base64.
//
//   QANError error;
//   if (!SUUpdateSignature::verifyFile(archive, item.edSignature, config.edPublicKey, &error))
//       refuse(error);

#include <string>

#include "qan/error/qan_error.h"

class SUUpdateSignature {
  public:
    // False, with the reason, when the key or signature is missing or malformed, the file
    // cannot be read or the signature does not match the file.
    static bool verifyFile(const std::string& path, const std::string& edSignatureBase64,
                           const std::string& publicKeyBase64, QANError* error);
};
