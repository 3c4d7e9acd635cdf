#include "FileDigest.h"

#include <cstdio>
#include <memory>

#include <openssl/evp.h>

namespace kestrom::detail {
namespace {

struct DigestContext {
    explicit DigestContext(DigestKind kind) : ctx(EVP_MD_CTX_new()) {
        ok = ctx && EVP_DigestInit_ex(ctx, kind == DigestKind::Md5 ? EVP_md5() : EVP_sha256(),
                                      nullptr) == 1;
    }
    ~DigestContext() { EVP_MD_CTX_free(ctx); }
    DigestContext(const DigestContext&) = delete;
    DigestContext& operator=(const DigestContext&) = delete;

    bool update(const void* data, std::size_t size) {
        return ok && EVP_DigestUpdate(ctx, data, size) == 1;
    }
    std::optional<std::string> hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (!ok || EVP_DigestFinal_ex(ctx, digest, &size) != 1) return std::nullopt;
        static const char* kHex = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < size; ++i) {
            text.push_back(kHex[digest[i] >> 4]);
            text.push_back(kHex[digest[i] & 0xF]);
        }
        return text;
    }

    EVP_MD_CTX* ctx;
    bool ok = false;
};

}  // namespace

std::string hexDigest(DigestKind kind, std::string_view bytes) {
    DigestContext context(kind);
    context.update(bytes.data(), bytes.size());
    return context.hex().value_or("");
}

std::optional<std::string> hexDigestOfFile(DigestKind kind, const std::string& path,
                                           std::size_t pieceSize) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) return std::nullopt;
    DigestContext context(kind);
    std::vector<unsigned char> piece(pieceSize);
    for (;;) {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), file.get());
        if (got == 0) break;
        if (!context.update(piece.data(), got)) return std::nullopt;
    }
    if (std::ferror(file.get())) return std::nullopt;
    return context.hex();
}

}  // namespace kestrom::detail
