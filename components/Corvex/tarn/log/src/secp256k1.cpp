#include "tarn/log/secp256k1.h"

#include <algorithm>
#include <memory>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

namespace tarn::log {
namespace {

constexpr char kCurveName[] = "secp256k1";
constexpr uint8_t kUncompressedPoint = 0x04;

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct ParamBldFree {
    void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
};
struct ParamFree {
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
struct BnFree {
    void operator()(BIGNUM* p) const { BN_clear_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// A key from either a raw public point or a private scalar.
Pkey KeyFromRaw(const uint8_t* public_key, const uint8_t* private_key) {
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
    if (!bld ||
        !OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, kCurveName, 0)) {
        return nullptr;
    }
    uint8_t point[1 + kSecp256k1PublicKeyLen];
    if (public_key) {
        point[0] = kUncompressedPoint;
        std::copy(public_key, public_key + kSecp256k1PublicKeyLen, point + 1);
        if (!OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point,
                                              sizeof(point))) {
            return nullptr;
        }
    }
    std::unique_ptr<BIGNUM, BnFree> priv;
    if (private_key) {
        priv.reset(BN_bin2bn(private_key, int(kSecp256k1PrivateKeyLen), nullptr));
        if (!priv || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv.get())) {
            return nullptr;
        }
    }
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0) return nullptr;
    EVP_PKEY* key = nullptr;
    int selection = private_key ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY;
    if (EVP_PKEY_fromdata(ctx.get(), &key, selection, params.get()) <= 0) return nullptr;
    return Pkey(key);
}

}  // namespace

bool Secp256k1MakeKey(uint8_t public_key[64], uint8_t private_key[32]) {
    Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", kCurveName));
    if (!key) return false;

    uint8_t point[1 + kSecp256k1PublicKeyLen];
    size_t point_len = 0;
    if (!EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof(point),
                                         &point_len) ||
        point_len != sizeof(point) || point[0] != kUncompressedPoint) {
        return false;
    }
    BIGNUM* priv = nullptr;
    if (!EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &priv)) return false;
    std::unique_ptr<BIGNUM, BnFree> priv_owner(priv);
    if (BN_bn2binpad(priv, private_key, int(kSecp256k1PrivateKeyLen)) < 0) return false;

    std::copy(point + 1, point + sizeof(point), public_key);
    return true;
}

bool Secp256k1SharedSecret(const uint8_t public_key[64], const uint8_t private_key[32],
                           uint8_t secret[32]) {
    Pkey own = KeyFromRaw(nullptr, private_key);
    Pkey peer = KeyFromRaw(public_key, nullptr);
    if (!own || !peer) return false;

    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr));
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 ||
        EVP_PKEY_derive_set_peer_ex(ctx.get(), peer.get(), 0) <= 0) {
        return false;
    }
    size_t len = kSecp256k1SecretLen;
    if (EVP_PKEY_derive(ctx.get(), secret, &len) <= 0 || len != kSecp256k1SecretLen) return false;
    return true;
}

}  // namespace tarn::log
