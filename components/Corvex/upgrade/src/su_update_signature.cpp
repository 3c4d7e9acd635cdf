#include <fstream>
#include <iterator>
#include <sodium.h>
#include <vector>

#include "upgrade/LoderoUpgrader.h"
#include "upgrade/SUUpdateSignature.h"

namespace {

bool decode(const std::string& base64, std::vector<unsigned char>& out, size_t expected) {
    out.assign(expected, 0);
    size_t length = 0;
    return sodium_base642bin(out.data(), out.size(), base64.data(), base64.size(), " \n\r\t",
                             &length, nullptr, sodium_base64_VARIANT_ORIGINAL) == 0 &&
           length == expected;
}

bool fail(QANError* error, int64_t code, const std::string& message) {
    if (error) *error = {LoderoUpgrader::kErrorDomain, code, message};
    return false;
}

}  // namespace

bool SUUpdateSignature::verifyFile(const std::string& path, const std::string& edSignatureBase64,
                                   const std::string& publicKeyBase64, QANError* error) {
    if (sodium_init() < 0) return fail(error, 6001, "libsodium could not be initialised");
    if (publicKeyBase64.empty()) return fail(error, 6002, "no update public key configured");
    if (edSignatureBase64.empty()) return fail(error, 6003, "update is not signed");
    std::vector<unsigned char> key, signature;
    if (!decode(publicKeyBase64, key, crypto_sign_PUBLICKEYBYTES)) {
        return fail(error, 6002, "update public key is malformed");
    }
    if (!decode(edSignatureBase64, signature, crypto_sign_BYTES)) {
        return fail(error, 6004, "update signature is malformed");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(error, 6005, "cannot read the downloaded update");
    const std::vector<unsigned char> content((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
    if (crypto_sign_verify_detached(signature.data(), content.data(), content.size(), key.data()) !=
        0) {
        return fail(error, 6006, "update signature does not verify");
    }
    return true;
}
